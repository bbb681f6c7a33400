// SPDX-License-Identifier: Apache-2.0
#pragma once

// Whether a graphical display answers: an X server at DISPLAY or a Wayland compositor at
// WAYLAND_DISPLAY. A name that is set but leads nowhere (a stale DISPLAY in ssh, tmux or
// cron) counts as no display, since the toolkit would abort on it.
bool DisplayReachable();
