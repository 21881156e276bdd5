#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <QApplication>
#include <QSurfaceFormat>

#include "QVTKOpenGLNativeWidget.h"

#include "ORVANEMainWin.h"
#include "nmOtbLogLevel.h"

namespace
{
/*! Appends the decimal digits of \a value to \a out; no library call, safe in a handler. */
size_t appendNumber(char* out, size_t pos, int value)
{
    char digits[16];
    size_t n = 0;
    unsigned int v = value < 0 ? static_cast<unsigned int>(-value) : static_cast<unsigned int>(value);
    do
    {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0 && n < sizeof(digits));
    if (value < 0)
    {
        out[pos++] = '-';
    }
    while (n > 0)
    {
        out[pos++] = digits[--n];
    }
    return pos;
}

size_t appendText(char* out, size_t pos, const char* text)
{
    const size_t len = std::strlen(text);
    std::memcpy(out + pos, text, len);
    return pos + len;
}
} // namespace

/*! Says good bye once and aborts; the abort's own SIGABRT must not say it again. */
void signal_handler(int signal)
{
    std::signal(SIGABRT, SIG_DFL);
    char line[128];
    size_t pos = appendText(line, 0, "ORVANE received SIGNAL=");
    pos = appendNumber(line, pos, signal);
    pos = appendText(line, pos, " and gracefully bows out ... good bye!\n");
    ssize_t written = write(STDOUT_FILENO, line, pos);
    static_cast<void>(written);
    std::abort();
}

int main(int argc, char* argv[])
{
    for (int sig : {SIGINT, SIGSEGV, SIGABRT, SIGTERM, SIGFPE})
    {
        std::signal(sig, signal_handler);
    }

    QSurfaceFormat::setDefaultFormat(QVTKOpenGLNativeWidget::defaultFormat(false));
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QApplication app(argc, argv);
    NMShowOnlyOtbWarnings();

    ORVANEMainWin mainWin;
    mainWin.show();
    return app.exec();
}
