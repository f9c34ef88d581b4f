#include "files/nativepath.h"
#include "ui/mainwindow.h"
#include "ui/prompts.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QTimer>

#include <cstring>

namespace {

void Describe(QCommandLineParser &parser)
{
    parser.setApplicationDescription(
        QStringLiteral("Edits the install readme of a PunBB or FluxBB forum mod."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A readme to open at start."),
                                 QStringLiteral("[FILE]"));
}

// --help and --version are answered before any window system is touched, so
// that they work where there is no display.
void AnswerHelpOrVersion(int argc, char *argv[])
{
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        for (const char *option : {"-h", "--help", "--help-all", "-v", "--version"})
            asked = asked || std::strcmp(argv[i], option) == 0;
    }
    if (!asked)
        return;
    QCoreApplication core(argc, argv);
    QCommandLineParser parser;
    Describe(parser);
    // Window-system options such as -platform are not known here: only the
    // two questions are answered, everything else waits for the full parse.
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")))
        parser.showHelp();
}

// The argument as the name's bytes: a name that is not valid in the locale's
// encoding (old zip tools leave Latin-1) would not survive the parser's
// decoding. The parser's argument is matched to argv, which QApplication has
// already stripped of its own options.
QString NativeArgument(int argc, char *argv[], const QString &parsed)
{
    if (parsed.isEmpty())
        return {};
    for (int i = argc - 1; i > 0; --i) {
        if (QString::fromLocal8Bit(argv[i]) == parsed)
            return quillmark::PathFromNative(argv[i]);
    }
    return parsed;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("quillmark"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLMARK_VERSION));
    AnswerHelpOrVersion(argc, argv);

    QApplication app(argc, argv);
    QCommandLineParser parser;
    Describe(parser);
    parser.process(app);

    quillmark::DialogPrompts prompts;
    quillmark::MainWindow window(prompts);
    window.useSettings(new QSettings);
    window.show();
    // A file named on the command line opens once the window shows; if it
    // cannot be read, Open's message says why and the empty window stays.
    if (const QString file = NativeArgument(argc, argv, parser.positionalArguments().value(0));
        !file.isEmpty())
        QTimer::singleShot(0, &window, [&window, file] { window.openFile(file); });
    return QApplication::exec();
}
