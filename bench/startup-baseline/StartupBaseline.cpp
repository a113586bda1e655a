// SPDX-License-Identifier: GPL-3.0-or-later
// The smallest Qt Widgets program that shows a window: the yardstick for the
// start-up time and memory of pulmetra. It shows one line of text, as any
// useful window does; with --blank it shows an empty widget instead, which
// leaves out Qt's font set-up (fontconfig, FreeType, HarfBuzz).
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
    const QApplication application(argc, argv);
    const bool blank = argc > 1 && std::strcmp(argv[1], "--blank") == 0;
    const std::unique_ptr<QWidget> window =
        blank ? std::make_unique<QWidget>()
              : std::make_unique<QLabel>(QStringLiteral("Hello, world!"));
    window->resize(272, 503);
    window->show();
    return QApplication::exec();
}
