// SPDX-License-Identifier: Apache-2.0
#include "main/DisplayProbe.h"

#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
// An empty value counts as unset, so DISPLAY= is treated as no display.
const char* Variable(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// Connects as the toolkit's X platform would, through libxcb, loaded only here: without it
// that platform cannot start either.
bool XServerAnswers(const char* display)
{
    // RTLD_LOCAL keeps libxcb's symbols to this handle. A missing library counts as no X server.
    void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
    if (xcb == nullptr)
        return false;
    using TConnect = void* (*)(const char*, int*);
    using TConnectionHasError = int (*)(void*);
    using TDisconnect = void (*)(void*);
    auto connect = reinterpret_cast<TConnect>(dlsym(xcb, "xcb_connect"));
    auto hasError = reinterpret_cast<TConnectionHasError>(dlsym(xcb, "xcb_connection_has_error"));
    auto disconnect = reinterpret_cast<TDisconnect>(dlsym(xcb, "xcb_disconnect"));
    bool answers = false;
    if (connect != nullptr && hasError != nullptr && disconnect != nullptr) {
        // xcb_connect returns a connection object even when it fails, so the error check decides.
        // The connection is disconnected either way.
        void* connection = connect(display, nullptr);
        answers = hasError(connection) == 0;
        disconnect(connection);
    }
    dlclose(xcb);
    return answers;
}

// The compositor's socket: WAYLAND_DISPLAY itself when absolute, else under XDG_RUNTIME_DIR.
bool CompositorAnswers(const char* display)
{
    std::string path = display;
    // A relative name such as wayland-0 is looked for as $XDG_RUNTIME_DIR/wayland-0. Without that
    // variable, there is no compositor to reach.
    if (path.front() != '/') {
        const char* runtimeDir = Variable("XDG_RUNTIME_DIR");
        if (runtimeDir == nullptr)
            return false;
        path = std::string(runtimeDir) + "/" + path;
    }
    sockaddr_un address{};
    // sun_path also needs room for the terminating NUL, so a path as long as sun_path or longer is
    // refused.
    if (path.size() >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Only an accepted connect counts. A socket file that nothing listens on is refused.
    const bool answers = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return answers;
}
}  // namespace

bool DisplayReachable()
{
    const char* x = Variable("DISPLAY");
    const char* wayland = Variable("WAYLAND_DISPLAY");
    // X is tried first. Wayland is tried only when DISPLAY is unset or its server does not answer.
    return (x != nullptr && XServerAnswers(x)) || (wayland != nullptr && CompositorAnswers(wayland));
}
