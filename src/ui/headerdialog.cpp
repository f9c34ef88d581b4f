#include "ui/headerdialog.h"

#include "document/headerreadback.h"
#include "document/headervalues.h"
#include "document/lines.h"
#include "editor/twips.h"
#include "ui/appicon.h"
#include "ui/dialogfont.h"
#include "ui/enterclicksbutton.h"
#include "ui/prompts.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShortcut>
#include <QTextBlock>

#include <limits>

namespace quillmark {

namespace {

// The multi-line boxes hold CR LF between lines, like the document. Their
// text is read from the blocks, since toPlainText() turns no-break spaces
// into plain ones.
QString MultiLineText(const QPlainTextEdit &box)
{
    QString text;
    for (QTextBlock block = box.document()->begin(); block.isValid(); block = block.next()) {
        if (block != box.document()->begin())
            text += kLineBreak;
        text += block.text();
    }
    return text;
}

// A label's caption as a name: without the colon that ends it on screen.
QString CaptionOf(const QLabel &label)
{
    QString caption = label.text().trimmed();
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption;
}

// "Works with X versions:", X being the forum the readme's header names.
QString VersionsCaption(const QString &forum)
{
    return HeaderDialog::tr("Works with %1 versions:").arg(forum);
}

constexpr QStringView kDefaultForum = u"PunBB";

} // namespace

HeaderDialog::HeaderDialog(Prompts &prompts) : QWidget(nullptr), m_prompts(prompts)
{
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Headers"));
    setWindowIcon(AppIcon());
    resize(TwipsToPixels(7995), TwipsToPixels(6420));
    setFont(DialogFont());
    createControls();
    // Escape closes it as the close box does: nothing is applied.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    // Load: the fields start empty with neither option chosen, until the
    // header already in the document fills them.
    setFields(HeaderFields());
    m_titleBox->setFocus();
}

void HeaderDialog::readBack(QStringView text)
{
    HeaderFields fields;
    ReadHeader(text, fields);
    setFields(fields);
}

void HeaderDialog::centreOver(const QWidget &window)
{
    QRect frame = frameGeometry();
    frame.moveCenter(window.frameGeometry().center());
    // The frame's size is the window system's until shown: count the
    // client area at least.
    if (const QScreen *screen = window.screen()) {
        const QRect room = screen->availableGeometry();
        frame.moveLeft(
            qBound(room.left(), frame.left(), qMax(room.left(), room.right() - frame.width() + 1)));
        frame.moveTop(
            qBound(room.top(), frame.top(), qMax(room.top(), room.bottom() - frame.height() + 1)));
    }
    move(frame.topLeft());
}

void HeaderDialog::showForum(const QString &forum)
{
    const QStringView name = TrimBlanks(forum);
    m_versionsLabel->setText(VersionsCaption((name.isEmpty() ? kDefaultForum : name).toString()));
}

void HeaderDialog::createControls()
{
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
        box->setTabChangesFocus(true);
        return box;
    };

    label("Label1", tr("Mod Title:"), TwipsRect(480, 240, 855, 255), false);
    m_titleBox = lineBox("Title", TwipsRect(2160, 240, 4215, 285));
    label("Label5", tr("Mod Version:"), TwipsRect(480, 600, 1215, 255), false);
    m_versionBox = lineBox("Version", TwipsRect(2160, 600, 4215, 285));
    m_versionsLabel = label("Label4", VersionsCaption(QStringLiteral("PunBB")),
                            TwipsRect(480, 960, 1620, 495), true);
    m_versionsLabel->setTextFormat(Qt::PlainText); // the forum's name comes from the readme
    m_versionsBox = lineBox("Versions", TwipsRect(2160, 1080, 4215, 285));
    createForumBox();
    label("Label3", tr("Release Date:"), TwipsRect(480, 1560, 1215, 255), false);
    m_dateBox = lineBox("Date", TwipsRect(2160, 1560, 4215, 285));
    label("Label2", tr("Author:"), TwipsRect(480, 2040, 855, 255), false);
    m_authorBox = lineBox("Author", TwipsRect(2160, 2040, 4215, 285));
    label("Label6", tr("Affected Files (seperate by spaces):"), TwipsRect(480, 2400, 1620, 600),
          true);
    m_filesBox = lineBox("Files", TwipsRect(2160, 2520, 4215, 285));
    label("Label9", tr("Affects DB"), TwipsRect(480, 3000, 1695, 255), false);

    m_affectsDbYes = new QRadioButton(tr("Yes"), this);
    m_affectsDbYes->setObjectName(QStringLiteral("AffectsDB"));
    m_affectsDbYes->setGeometry(TwipsRect(2280, 3000, 1455, 255));
    m_affectsDbNo = new QRadioButton(tr("No"), this);
    m_affectsDbNo->setObjectName(QStringLiteral("EffectsDB2"));
    m_affectsDbNo->setGeometry(TwipsRect(3840, 3000, 1215, 255));
    // One group: selecting one deselects the other, and once one is chosen
    // one stays chosen. Both start unselected.
    m_affectsDbGroup = new QButtonGroup(this);
    m_affectsDbGroup->addButton(m_affectsDbYes);
    m_affectsDbGroup->addButton(m_affectsDbNo);

    label("Label8", tr("Description:"), TwipsRect(480, 3360, 1455, 255), false);
    m_descriptionBox = multiBox("Description", TwipsRect(2160, 3360, 5175, 1095));
    label("Label7", tr("Notes:"), TwipsRect(480, 4680, 1455, 255), false);
    m_notesBox = multiBox("Notes", TwipsRect(2160, 4680, 5175, 1095));

    m_generateButton = new QPushButton(tr("Generate"), this);
    m_generateButton->setObjectName(QStringLiteral("Command1"));
    m_generateButton->setGeometry(TwipsRect(3360, 6000, 1095, 255));
    m_generateButton->setAutoDefault(false);
    connect(m_generateButton, &QPushButton::clicked, this, &HeaderDialog::generateClicked);

    nameAndOrderControls();
}

// The forum the versions are of: one of the two, or a name typed in.
void HeaderDialog::createForumBox()
{
    m_forumBox = new QComboBox(this);
    m_forumBox->setObjectName(QStringLiteral("Forum"));
    m_forumBox->setGeometry(TwipsRect(6480, 1080, 1335, 285));
    m_forumBox->setEditable(true);
    m_forumBox->setInsertPolicy(QComboBox::NoInsert);
    m_forumBox->addItems({QStringLiteral("PunBB"), QStringLiteral("FluxBB")});
    m_forumBox->setAccessibleName(tr("Forum"));
    connect(m_forumBox, &QComboBox::currentTextChanged, this, &HeaderDialog::showForum);
}

void HeaderDialog::nameAndOrderControls()
{
    // Each box is named, for assistive tools, by the label beside it.
    const std::pair<const char *, QWidget *> labelled[] = {
        {"Label1", m_titleBox},       {"Label5", m_versionBox}, {"Label4", m_versionsBox},
        {"Label3", m_dateBox},        {"Label2", m_authorBox},  {"Label6", m_filesBox},
        {"Label8", m_descriptionBox}, {"Label7", m_notesBox}};
    for (const auto &[labelName, box] : labelled) {
        auto *l = findChild<QLabel *>(QString::fromLatin1(labelName));
        l->setBuddy(box);
        box->setAccessibleName(CaptionOf(*l));
    }
    for (QRadioButton *option : {m_affectsDbYes, m_affectsDbNo})
        option->setAccessibleDescription(CaptionOf(*findChild<QLabel *>(QStringLiteral("Label9"))));
    EnterClicksButton::installOnButtonsOf(this);

    const QList<QWidget *> tabOrder = {
        m_titleBox, m_versionBox,     m_versionsBox, m_forumBox,       m_dateBox,     m_authorBox,
        m_filesBox, m_descriptionBox, m_notesBox,    m_generateButton, m_affectsDbYes};
    for (qsizetype i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

HeaderFields HeaderDialog::fields() const
{
    HeaderFields f;
    f.Title = m_titleBox->text();
    f.Version = m_versionBox->text();
    f.Versions = m_versionsBox->text();
    f.Date = m_dateBox->text();
    f.Author = m_authorBox->text();
    f.Files = m_filesBox->text();
    f.AffectsDB = m_affectsDbYes->isChecked()  ? AffectsDbChoice::Yes
                  : m_affectsDbNo->isChecked() ? AffectsDbChoice::No
                                               : AffectsDbChoice::NotChosen;
    f.Description = MultiLineText(*m_descriptionBox);
    f.Notes = MultiLineText(*m_notesBox);
    f.Forum = m_forumBox->currentText();
    // Read back with the rest, though no box shows them.
    f.AffectsDBDetails = m_effectsDbDetails;
    f.Language = m_language;
    return f;
}

void HeaderDialog::setFields(const HeaderFields &f)
{
    m_effectsDbDetails = f.AffectsDBDetails;
    m_language = f.Language;
    const QString forum = f.Forum.isEmpty() ? kDefaultForum.toString() : f.Forum;
    // A forum the list offers is chosen in it; another is shown as typed in.
    if (const int offered = m_forumBox->findText(forum); offered >= 0)
        m_forumBox->setCurrentIndex(offered);
    else
        m_forumBox->setEditText(forum);
    showForum(m_forumBox->currentText());
    m_titleBox->setText(f.Title);
    m_versionBox->setText(f.Version);
    m_versionsBox->setText(f.Versions);
    m_dateBox->setText(f.Date);
    m_authorBox->setText(f.Author);
    m_filesBox->setText(f.Files);
    if (f.AffectsDB == AffectsDbChoice::Yes) {
        m_affectsDbYes->setChecked(true);
    } else if (f.AffectsDB == AffectsDbChoice::No) {
        m_affectsDbNo->setChecked(true);
    } else {
        // An exclusive group keeps one button checked: lift that while clearing.
        m_affectsDbGroup->setExclusive(false);
        m_affectsDbYes->setChecked(false);
        m_affectsDbNo->setChecked(false);
        m_affectsDbGroup->setExclusive(true);
    }
    m_descriptionBox->setPlainText(
        QString(f.Description).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    m_notesBox->setPlainText(
        QString(f.Notes).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}

void HeaderDialog::generateClicked()
{
    const HeaderFields f = fields();
    // A value that would break the block is refused, and the dialog stays.
    if (const std::optional<QString> problem = HeaderValueProblem(f)) {
        m_prompts.showMessage(this, windowTitle(), *problem, {});
        return;
    }
    emit generateRequested(f);
    hide();
}

} // namespace quillmark
