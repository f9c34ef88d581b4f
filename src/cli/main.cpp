#include "cli/cli.h"
#include "cli/console.h"
#include "files/nativepath.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    quillmark::OccupyClosedStandardStreams();
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmark-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLMARK_VERSION));
    // The arguments as the file layer reads paths: a file name in Latin-1
    // bytes reaches the file it names, where QCoreApplication::arguments()
    // would turn those bytes into U+FFFD.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << quillmark::PathFromNative(argv[i]);
    return quillmark::RunCli(arguments);
}
