/*
 * Builds the header dialog and moves values between its controls and a HeaderFields. The
 * constructor creates the controls and fills them from the header in the main window's text; later
 * edits of the document do not reach a dialog that already exists. generateClicked hands over to
 * Form1, whose Generate calls fields() on this object to fetch the values. Form1 is held by
 * reference and has to outlive the dialog.
 */
#include "ui/form2.h"

#include "document/headerreadback.h"
#include "document/lines.h"
#include "editor/editorcontrol.h"
#include "editor/twips.h"
#include "ui/appicon.h"
#include "ui/dialogfont.h"
#include "ui/form1.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextBlock>

#include <limits>

namespace quillmark {

namespace {

// The multi-line boxes hold CR LF between lines, like the document. Their
// text is read from the blocks, since toPlainText() turns no-break spaces
// into plain ones.
QString multiLineText(const QPlainTextEdit &box)
{
    QString text;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
        // The break goes in front of every block but the first, so two lines get one CR LF between
        // them and none at the end. An empty box has a single empty block and gives an empty
        // string.
        if (block != box.document()->begin())
            text += kLineBreak;
        text += block.text();
    }
    return text;
}

} // namespace

Form2::Form2(Form1 &main) : QWidget(nullptr), m_main(main)
{
    setObjectName(QStringLiteral("Form2"));
    // Closing deletes the object, while hiding keeps it and its values. Form1 therefore holds it
    // in a QPointer, which turns null by itself.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Headers"));
    setWindowIcon(appIcon());
    resize(twipsToPixels(7995), twipsToPixels(6420));
    setFont(dialogFont());
    // The controls have to exist before setFields below writes to them.
    createControls();

    // Load: the fields start empty with neither option chosen, then the
    // header already in the document fills them.
    HeaderFields fields;
    ReadHeader(m_main.readme()->text(), fields);
    setFields(fields);
    m_Title->setFocus();
}

void Form2::createControls()
{
    // Most callers need no pointer to the label, since this window owns it as its parent. twoLines
    // switches on word wrap for the captions whose box is 495 twips high instead of 255.
    auto label = [this](const char *name, const QString &caption, QRect geometry, bool twoLines) {
        auto *l = new QLabel(caption, this);
        l->setObjectName(QString::fromLatin1(name));
        l->setGeometry(geometry);
        l->setWordWrap(twoLines);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    auto lineBox = [this](const char *name, QRect geometry) {
        auto *box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(geometry);
        // Above the default limit of 32767 characters a value read from the document would be cut,
        // and Generate would write the shortened one back.
        box->setMaxLength(std::numeric_limits<int>::max());
        return box;
    };
    auto multiBox = [this](const char *name, QRect geometry) {
        auto *box = new QPlainTextEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(geometry);
        box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab moves on to the next control instead of typing a tab character into the text.
        box->setTabChangesFocus(true);
        return box;
    };

    label("Label1", tr("Mod Title:"), twipsRect(480, 240, 855, 255), false);
    m_Title = lineBox("Title", twipsRect(2160, 240, 4215, 285));
    label("Label5", tr("Mod Version:"), twipsRect(480, 600, 975, 255), false);
    m_Version = lineBox("Version", twipsRect(2160, 600, 4215, 285));
    label("Label4", tr("Works with PunBB versions:"), twipsRect(480, 960, 1215, 495), true);
    m_Versions = lineBox("Versions", twipsRect(2160, 1080, 4215, 285));
    label("Label3", tr("Release Date:"), twipsRect(480, 1560, 1095, 255), false);
    m_Date = lineBox("Date", twipsRect(2160, 1560, 4215, 285));
    label("Label2", tr("Author:"), twipsRect(480, 2040, 855, 255), false);
    m_Author = lineBox("Author", twipsRect(2160, 2040, 4215, 285));
    label("Label6", tr("Affected Files (seperate by spaces):"), twipsRect(480, 2400, 1575, 495),
          true);
    m_Files = lineBox("Files", twipsRect(2160, 2520, 4215, 285));
    label("Label9", tr("Affects DB"), twipsRect(480, 3000, 1695, 255), false);

    m_EffectsDB = new QRadioButton(tr("Yes"), this);
    m_EffectsDB->setObjectName(QStringLiteral("EffectsDB"));
    m_EffectsDB->setGeometry(twipsRect(2280, 3000, 1455, 255));
    m_EffectsDB2 = new QRadioButton(tr("No"), this);
    m_EffectsDB2->setObjectName(QStringLiteral("EffectsDB2"));
    m_EffectsDB2->setGeometry(twipsRect(3840, 3000, 1215, 255));
    // One group: selecting one deselects the other, and once one is chosen
    // one stays chosen. Both start unselected.
    auto *group = new QButtonGroup(this);
    group->addButton(m_EffectsDB);
    group->addButton(m_EffectsDB2);

    label("Label8", tr("Description:"), twipsRect(480, 3360, 1455, 255), false);
    m_Description = multiBox("Description", twipsRect(2160, 3360, 5175, 1095));
    label("Label7", tr("Notes:"), twipsRect(480, 4680, 1455, 255), false);
    m_Notes = multiBox("Notes", twipsRect(2160, 4680, 5175, 1095));

    m_Command1 = new QPushButton(tr("Generate"), this);
    m_Command1->setObjectName(QStringLiteral("Command1"));
    m_Command1->setGeometry(twipsRect(3360, 6000, 1095, 255));
    m_Command1->setAutoDefault(false);
    connect(m_Command1, &QPushButton::clicked, this, &Form2::generateClicked);

    // The chain follows this list, not the layout: Tab goes from the files box to the description,
    // and the Yes option comes after Generate.
    const QList<QWidget *> tabOrder = {m_Title, m_Version,     m_Versions, m_Date,     m_Author,
                                       m_Files, m_Description, m_Notes,    m_Command1, m_EffectsDB};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

HeaderFields Form2::fields() const
{
    HeaderFields f;
    f.Title = m_Title->text();
    f.Version = m_Version->text();
    f.Versions = m_Versions->text();
    f.Date = m_Date->text();
    f.Author = m_Author->text();
    f.Files = m_Files->text();
    // Neither button checked is a value of its own, so a question left open is not taken for a No.
    f.EffectsDB = m_EffectsDB->isChecked()    ? EffectsDbChoice::Yes
                  : m_EffectsDB2->isChecked() ? EffectsDbChoice::No
                                              : EffectsDbChoice::NotChosen;
    f.Description = multiLineText(*m_Description);
    f.Notes = multiLineText(*m_Notes);
    return f;
}

void Form2::setFields(const HeaderFields &f)
{
    m_Title->setText(f.Title);
    m_Version->setText(f.Version);
    m_Versions->setText(f.Versions);
    m_Date->setText(f.Date);
    m_Author->setText(f.Author);
    m_Files->setText(f.Files);
    // NotChosen leaves both buttons as they are. That amounts to neither chosen while the dialog
    // is new, as it is when the constructor calls this.
    if (f.EffectsDB == EffectsDbChoice::Yes)
        m_EffectsDB->setChecked(true);
    else if (f.EffectsDB == EffectsDbChoice::No)
        m_EffectsDB2->setChecked(true);
    // One "\n" per break gives one block per line, and multiLineText() puts the CR LF back when
    // the text is read. The copy is needed because replace() changes the string in place and f is
    // const.
    m_Description->setPlainText(
        QString(f.Description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_Notes->setPlainText(QString(f.Notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void Form2::generateClicked()
{
    // The old header has to go first, because Generate puts the new one in front of whatever text
    // is there. ClearHeader also decides whether the two edits form one undo step. Clearing loses
    // no values, as the controls hold their own copy.
    m_main.ClearHeader();
    m_main.Generate();
    // Hidden, not closed: closing would destroy the dialog and with it the values, which are still
    // wanted if it is opened again.
    hide();
}

} // namespace quillmark
