// The yardstick for pagewright's start-up: the least a Qt Widgets program does
// to show one window. Reports on stderr when the window is shown, as
// pagewright's "pagewright.start" logging category does.
#include <QApplication>
#include <QWidget>
#include <cstdio>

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
    window.show();
    return app.exec();
}
