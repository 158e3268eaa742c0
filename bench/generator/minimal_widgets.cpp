// The yardstick for pagewright's start-up: the least a Qt Widgets program does
// to show one window. Reports on stderr when the window is shown, as
// pagewright's "pagewright.start" logging category does. With --text the
// window also holds one line of text, so it pays for the font system
// (fontconfig) as every window with text does.
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstdio>
#include <cstring>

class Window : public QWidget
{
protected:
    void showEvent(QShowEvent *event) override
    {
        QWidget::showEvent(event);
        std::fprintf(stderr, "window shown\n");
        std::fflush(stderr);
    }
};

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.resize(577, 366);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0) {
        auto *label = new QLabel(QStringLiteral("Single URL Order Link"), &window);
        label->move(16, 16);
        label->adjustSize();
    }
    window.show();
    return app.exec();
}
