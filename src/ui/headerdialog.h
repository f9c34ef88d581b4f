#pragma once

#include "document/headerfields.h"

#include <QWidget>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quillmark {

class Prompts;

// The header dialog: a modeless top-level window of its own whose controls
// hold the header values. Whoever opens it reads the document back into it
// (readBack) and does what its Generate asks (generateRequested); closing
// it, by its close box or Escape, discards it.
class HeaderDialog : public QWidget
{
    Q_OBJECT

public:
    explicit HeaderDialog(Prompts &prompts);

    HeaderFields fields() const;
    void setFields(const HeaderFields &fields);
    // The header read-back: empties the fields, then fills them from the
    // document's text.
    void readBack(QStringView text);
    // Puts the dialog in the middle of the window, within the window's screen.
    void centreOver(const QWidget &window);

signals:
    // Generate was pressed with values the block can hold: the document's
    // header is to be replaced by a block of these fields.
    void generateRequested(const quillmark::HeaderFields &fields);

private:
    void createControls();
    void createForumBox();
    void nameAndOrderControls();
    void generateClicked();
    void showForum(const QString &forum);

    Prompts &m_prompts;
    QLineEdit *m_titleBox = nullptr;
    QLineEdit *m_versionBox = nullptr;
    QLineEdit *m_versionsBox = nullptr;
    QLineEdit *m_dateBox = nullptr;
    QLineEdit *m_authorBox = nullptr;
    QLineEdit *m_filesBox = nullptr;
    QRadioButton *m_affectsDbYes = nullptr;
    QRadioButton *m_affectsDbNo = nullptr;
    QPlainTextEdit *m_descriptionBox = nullptr;
    QPlainTextEdit *m_notesBox = nullptr;
    QPushButton *m_generateButton = nullptr;
    QButtonGroup *m_affectsDbGroup = nullptr;
    QLabel *m_versionsLabel = nullptr;
    QComboBox *m_forumBox = nullptr;
    // The header values no box shows, kept from the read-back for Generate.
    QString m_effectsDbDetails;
    HeaderLanguage m_language = HeaderLanguage::English;
};

} // namespace quillmark
