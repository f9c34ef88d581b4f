#pragma once

#include "files/readmefile.h"
#include "files/textencoding.h"

#include <QObject>

class QLabel;
class QStatusBar;
class QTimer;

namespace quillmark {

class EditorControl;

// The status bar's view of the document: the caret's line and column, the
// step the caret is in, the encoding the file is written in and its line ends.
class DocumentStatus : public QObject
{
    Q_OBJECT

public:
    DocumentStatus(QStatusBar &bar, EditorControl &readme);

    // How the file is written: its encoding and line ends ("mixed" when the
    // file had several kinds; it is written with the one shown).
    void setFormat(const ReadmeFormat &format, bool mixedLineEnds);
    // Read the caret's place now rather than at the next turn of the event loop.
    void update();

    // What the labels say, for tests.
    QString positionText() const;
    QString stepText() const;
    QString encodingText() const;
    QString lineEndText() const;

private:
    EditorControl &m_readme;
    QLabel *m_position = nullptr;
    QLabel *m_step = nullptr;
    QLabel *m_encoding = nullptr;
    QLabel *m_lineEnds = nullptr;
    QTimer *m_pending = nullptr;
};

// The name of an encoding as the status bar shows it.
QString EncodingName(TextEncoding encoding);

} // namespace quillmark
