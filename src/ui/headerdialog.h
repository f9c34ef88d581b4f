#pragma once

#include "document/headerfields.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quillmark {

class MainWindow;

// The header dialog: a modeless top-level window of its own whose controls
// hold the header values. Creating it loads it (the read-back of the main
// window's document fills the fields); closing it discards it.
class HeaderDialog : public QWidget
{
    Q_OBJECT

public:
    explicit HeaderDialog(MainWindow &main);

    HeaderFields fields() const;
    void setFields(const HeaderFields &fields);
    // The header read-back: empties the fields, then fills them from the
    // main window's document as it is now.
    void readBack();

private:
    void createControls();
    void generateClicked();

    MainWindow &m_main;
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
    // The header values no box shows, kept from the read-back for Generate.
    QString m_forum = QStringLiteral("PunBB");
    QString m_effectsDbDetails;
};

} // namespace quillmark
