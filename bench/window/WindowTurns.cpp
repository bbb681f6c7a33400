// SPDX-License-Identifier: Apache-2.0
// Runs the Qt window with the parameters given and reports, on standard output, how the
// window's thread fared: the time from the start to the window shown and to the token list
// filled, and the longest gap between two turns of its event loop while the window was up.
#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "ui/qt/QtFrontEnd.h"

namespace {
using TClock = std::chrono::steady_clock;

double MsSince(TClock::time_point start, TClock::time_point end)
{
    return std::chrono::duration<double, std::milli>(end - start).count();
}

QWidget* MainWindowShown()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("Form1") && widget->isVisible())
            return widget;
    return nullptr;
}
}  // namespace

// Usage: window_turns [--close-when-listed] tokencert's parameters...
int main(int argc, char** argv)
{
    const TClock::time_point start = TClock::now();
    std::vector<std::string> args{"tokencert"};
    bool closeWhenListed = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--close-when-listed")
            closeWhenListed = true;
        else
            args.emplace_back(argv[i]);
    }
    int qtArgc = 1;
    QApplication app(qtArgc, argv);

    std::optional<TClock::time_point> shown, listed, lastTurn;
    double longestGap = 0;
    long turns = 0;
    // A zero timer fires once each turn of the event loop.
    QTimer turn;
    QObject::connect(&turn, &QTimer::timeout, [&] {
        const TClock::time_point now = TClock::now();
        QWidget* window = MainWindowShown();
        if (window == nullptr)
            return;
        if (!shown)
            shown = now;
        if (lastTurn)
            longestGap = std::max(longestGap, MsSince(*lastTurn, now));
        lastTurn = now;
        ++turns;
        auto* tokens = window->findChild<QComboBox*>(QStringLiteral("CbToken"));
        if (!listed && tokens->count() > 0 && tokens->isEnabled()) {
            listed = now;
            if (closeWhenListed)
                window->close();
        }
    });
    turn.start(0);
    const int status = RunMainWindow(std::move(args));
    const TClock::time_point end = TClock::now();
    std::printf("status %d\n", status);
    if (shown)
        std::printf("window shown after %.0f ms\n", MsSince(start, *shown));
    if (listed)
        std::printf("token list filled after %.0f ms\n", MsSince(start, *listed));
    std::printf("window up for %.0f ms, %ld turns of its event loop, longest gap between two %.1f ms\n",
                shown ? MsSince(*shown, end) : 0.0, turns, longestGap);
    return 0;
}
