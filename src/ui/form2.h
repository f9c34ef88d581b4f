#pragma once

#include "document/headerfields.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace quillmark {

class Form1;

// The header dialog: a modeless top-level window of its own whose controls
// hold the header values. Creating it loads it (the read-back of the main
// window's document fills the fields); closing it discards it.
class Form2 : public QWidget
{
    Q_OBJECT

public:
    explicit Form2(Form1 &main);

    HeaderFields fields() const;
    void setFields(const HeaderFields &fields);

private:
    void createControls();
    void generateClicked();

    Form1 &m_main;
    QLineEdit *m_Title = nullptr;
    QLineEdit *m_Version = nullptr;
    QLineEdit *m_Versions = nullptr;
    QLineEdit *m_Date = nullptr;
    QLineEdit *m_Author = nullptr;
    QLineEdit *m_Files = nullptr;
    QRadioButton *m_EffectsDB = nullptr;
    QRadioButton *m_EffectsDB2 = nullptr;
    QPlainTextEdit *m_Description = nullptr;
    QPlainTextEdit *m_Notes = nullptr;
    QPushButton *m_Command1 = nullptr;
};

} // namespace quillmark
