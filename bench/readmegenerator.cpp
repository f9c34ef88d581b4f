/*
 * Builds the benchmarks' readmes from a seed, so that the same arguments give the same text. One
 * Random drives the choices in a text: CodeLine and its callers fill patterns with drawn names and
 * numbers, and ReadmeWriter turns the bodies into numbered steps through the document code's own
 * functions. The finished text is then walked with LineReader to record its line count and longest
 * line. All draws share one state, so adding, dropping or reordering a draw, or an entry in a
 * table, can change the text from there on.
 */
#include "readmegenerator.h"

#include "document/composition.h"
#include "document/headerblock.h"
#include "document/lines.h"
#include "document/stepmarker.h"

#include <QFile>
#include <QStringList>

#include <array>

namespace quillmark::bench {

namespace {

// SplitMix64: tiny, fast and the same on every platform and standard library,
// so a seed names one text everywhere.
class Random
{
public:
    explicit Random(quint64 seed) : m_state(seed) {}

    // Unsigned arithmetic wraps, so the overflowing sum and products are well defined. The step
    // added to the state is odd, so the state runs through all 2^64 values before it repeats.
    quint64 next()
    {
        quint64 z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // In [0, bound).
    qsizetype below(qsizetype bound) { return qsizetype(next() % quint64(bound)); }
    // Both ends can come up: between(2, 6) is 2 + below(5). high must be at least low; one less
    // makes the bound 0 and the modulo divide by zero.
    qsizetype between(qsizetype low, qsizetype high) { return low + below(high - low + 1); }
    // chance(4) holds for the draws 0 to 3, four in a hundred.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N> const T &pick(const std::array<T, N> &items)
    {
        return items[std::size_t(below(qsizetype(N)))];
    }

private:
    quint64 m_state;
};

constexpr std::array<const char16_t *, 16> kFiles = {
    u"header.php",
    u"footer.php",
    u"viewtopic.php",
    u"viewforum.php",
    u"profile.php",
    u"post.php",
    u"edit.php",
    u"index.php",
    u"admin_options.php",
    u"include/common.php",
    u"include/functions.php",
    u"include/parser.php",
    u"lang/English/common.php",
    u"lang/French/profile.php",
    u"style/Oxygen.css",
    u"include/template/main.tpl",
};

constexpr std::array<const char16_t *, 12> kVariables = {
    u"$cur_post", u"$cur_topic", u"$cur_user", u"$pun_user", u"$pun_config", u"$lang_common",
    u"$forum_id", u"$result",    u"$tpl_main", u"$id",       u"$db",         u"$page_title",
};

constexpr std::array<const char16_t *, 10> kKeys = {
    u"username", u"id",        u"poster_id", u"subject", u"num_replies",
    u"g_id",     u"last_post", u"o_timeout", u"message", u"signature",
};

// Code lines as they stand in PunBB's sources; %v, %k, %f and %n are replaced
// by a variable, an array key, a file name and a number.
constexpr std::array<const char16_t *, 28> kCodeLines = {
    u"if (%v['%k'] == '%n')",
    u"{",
    u"}",
    u"else",
    u"\treturn %v;",
    u"\t%v = array();",
    u"require PUN_ROOT.'%f';",
    u"$result = $db->query('SELECT %k, id FROM '.$db->prefix.'users WHERE id='.%v) or "
    u"error('Unable "
    u"to fetch user info', __FILE__, __LINE__, $db->error());",
    u"while ($cur_row = $db->fetch_assoc($result))",
    u"\t\t\t\t<li><a href=\"profile.php?id=<?php echo %v['%k'] ?>\"><?php echo "
    u"pun_htmlspecialchars(%v['%k']) ?></a></li>",
    u"<div class=\"box\">",
    u"\t<div class=\"inbox\">",
    u"\t</div>",
    u"</div>",
    u"<?php",
    u"?>",
    u"// Déjà vu: l'utilisateur %n n'a pas été trouvé",
    u"$lang_common['%k'] = 'Élément %n';",
    u"\t%v['%k'] = isset($_POST['%k']) ? intval($_POST['%k']) : %n;",
    u"$db->query('UPDATE '.$db->prefix.'topics SET %k=%k+1 WHERE id='.%v) or error('Unable to "
    u"update topic', __FILE__, __LINE__, $db->error());",
    u"\t\techo \"\\t\\t\\t\".'<dd><span>'.%v['%k'].'</span></dd>'.\"\\n\";",
    u"define('PUN_MOD_VERSION', '1.%n');",
    u"\t\t<th class=\"tcl\" scope=\"col\"><?php echo $lang_common['%k'] ?></th>",
    u"/* %f, line %n */",
    u"$tpl_main = str_replace('<pun_%k>', %v, $tpl_main);",
    u"\tgenerate_%k_cache();",
    u"\t\t\t<input type=\"text\" name=\"form[%k]\" size=\"%n\" maxlength=\"%n\" value=\"<?php echo "
    u"pun_htmlspecialchars(%v['%k']) ?>\" />",
    u"",
};

// The pattern is drawn first, then the indent, then one value for each placeholder from left to
// right, so %v twice in one line can give two different variables.
QString CodeLine(Random &random)
{
    const QString pattern = QString::fromUtf16(random.pick(kCodeLines));
    QString line;
    line.reserve(pattern.size() + 64);
    // These one to three tabs come on top of those the pattern itself starts with.
    const qsizetype indent = random.chance(40) ? random.between(1, 3) : 0;
    line.fill(u'\t', indent);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // A percent sign at the very end is copied as it is, which keeps the pattern[++i] below
        // within the string.
        if (pattern[i] != u'%' || i + 1 == pattern.size()) {
            line += pattern[i];
            continue;
        }
        switch (pattern[++i].unicode()) {
        case u'v':
            line += QString::fromUtf16(random.pick(kVariables));
            break;
        case u'k':
            line += QString::fromUtf16(random.pick(kKeys));
            break;
        case u'f':
            line += QString::fromUtf16(random.pick(kFiles));
            break;
        case u'n':
            line += QString::number(random.between(0, 4000));
            break;
        default:
            line += u'%';
            line += pattern[i];
        }
    }
    return line;
}

// Real readmes carry a tail of long lines (a query, a template row, a
// minified script): one code line in twenty-five, so that one line in a hundred
// is longer than 330 characters and the longest about 830.
QString LongCodeLine(Random &random)
{
    // u lies in [0, 1), and squaring it favours short lengths: 0.5 gives 180 + 162 = 342
    // characters, 0.9 gives 706 and the largest u 829.
    const double u = double(random.below(1 << 20)) / double(1 << 20);
    const qsizetype length = 180 + qsizetype(650 * u * u);
    QString line = CodeLine(random);
    // The added space makes the line grow even when CodeLine returns an empty line, so the loop
    // ends.
    while (line.size() < length)
        line += u' ' + CodeLine(random).trimmed();
    line.truncate(length);
    return line;
}

// The breaks stand between the lines, so three lines hold two breaks, or three when the closing
// one is drawn.
QString CodeBody(Random &random, qsizetype lines)
{
    QString body;
    for (qsizetype i = 0; i < lines; ++i) {
        if (i > 0)
            body += kLineBreak;
        body += random.chance(4) ? LongCodeLine(random) : CodeLine(random);
    }
    // Some authors end the entry box with a line break, most do not.
    if (random.chance(30))
        body += kLineBreak;
    return body;
}

QString FileList(Random &random, qsizetype count)
{
    QString body;
    for (qsizetype i = 0; i < count; ++i) {
        if (i > 0)
            body += kLineBreak;
        const QString file = QString::fromUtf16(random.pick(kFiles));
        body += QStringLiteral("files/") + file + QStringLiteral(" to /") + file;
    }
    return body;
}

// Owns the growing text and numbers the steps from 1. header must be called before the first step,
// since both only append, and take hands the text over and ends the writer's use.
class ReadmeWriter
{
public:
    explicit ReadmeWriter(qsizetype reserve) { m_text.reserve(reserve); }

    void header() { m_text += Generate(SampleHeaderFields(), QStringView()); }

    // Appending to an empty text yields just what would be appended to the
    // whole one, so the document grows without being copied each step.
    void step(const QString &type, const QString &lineReference, const QString &body)
    {
        // The count is kept here because AppendStepMarker gets an empty text, in which there are
        // no earlier steps to number from.
        ++m_steps;
        m_text += AppendStepMarker(QString(), qint32(m_steps), type, lineReference).text;
        m_text += AppendStepBody(QString(), body);
    }

    qsizetype size() const { return m_text.size(); }
    qsizetype steps() const { return m_steps; }
    QString take() { return std::move(m_text); }

private:
    QString m_text;
    qsizetype m_steps = 0;
};

// Callers rely on the order of StepTypes(): 0 gets a file list, 1 a file name, 4 code with an
// optional line number, 5 to 7 the code that follows it and 8 an empty body.
QString Type(int position)
{
    return StepTypes().at(position);
}

} // namespace

// Picks the largest unit that divides evenly: 65,536 gives "64 KB", 1,572,864 gives "1536 KB"
// rather than a fraction of a megabyte, and 1,000 gives "1000 chars".
QString SizeLabel(qsizetype chars)
{
    if (chars >= k1M && chars % k1M == 0)
        return QString::number(chars / k1M) + QStringLiteral(" MB");
    if (chars >= 1024 && chars % 1024 == 0)
        return QString::number(chars / 1024) + QStringLiteral(" KB");
    return QString::number(chars) + QStringLiteral(" chars");
}

// Values put in here must stay within Latin-1, as WriteReadmeFile stores one byte a character.
HeaderFields SampleHeaderFields()
{
    HeaderFields fields;
    fields.Title = QStringLiteral("Private messaging with read receipts");
    fields.Version = QStringLiteral("1.4.2");
    fields.Versions = QStringLiteral("1.2.15, 1.2.16, 1.2.17");
    fields.Date = QStringLiteral("2008-03-14");
    fields.Author = QStringLiteral("Benoît Dumoulin (benoit@example.org)");
    fields.Files = QStringLiteral("header.php profile.php viewtopic.php include/functions.php "
                                  "lang/English/common.php");
    fields.AffectsDB = AffectsDbChoice::Yes;
    fields.Description = QStringLiteral("Lets members send each other private messages and see\r\n"
                                        "when a message has been read.");
    fields.Notes = QStringLiteral("Run install_mod.php once, then delete it.");
    return fields;
}

GeneratedReadme GenerateReadme(qsizetype targetChars, quint64 seed)
{
    Random random(seed);
    // The loop checks the size before a file's steps and not between them, so it runs past the
    // target; the extra 16 K leaves room for that.
    ReadmeWriter writer(targetChars + 16 * 1024);
    writer.header();
    writer.step(Type(0), QString(), FileList(random, random.between(2, 6)));
    writer.step(Type(2), QString(), QStringLiteral("install_mod.php"));
    writer.step(Type(3), QString(), QStringLiteral("install_mod.php"));

    // Then edits file after file: OPEN, a few FIND and add or replace pairs,
    // SAVE/UPLOAD; now and then a further upload or install script.
    while (writer.size() < targetChars) {
        if (random.chance(5))
            writer.step(Type(0), QString(), FileList(random, random.between(1, 4)));
        if (random.chance(2)) {
            writer.step(Type(2), QString(), QStringLiteral("install_mod.php"));
            writer.step(Type(3), QString(), QStringLiteral("install_mod.php"));
        }
        writer.step(Type(1), QString(), QString::fromUtf16(random.pick(kFiles)));
        const qsizetype edits = random.between(1, 3);
        for (qsizetype e = 0; e < edits; ++e) {
            const QString reference =
                random.chance(50) ? QString::number(random.between(1, 2500)) : QString();
            writer.step(Type(4), reference, CodeBody(random, random.between(1, 6)));
            static constexpr std::array<int, 3> kEditTypes = {5, 6, 7};
            writer.step(Type(random.pick(kEditTypes)), QString(),
                        CodeBody(random, random.between(1, 24)));
        }
        writer.step(Type(8), QString(), QString());
    }

    GeneratedReadme readme;
    readme.stepCount = writer.steps();
    readme.text = writer.take();
    for (LineReader reader(readme.text); reader.next();) {
        // number() counts from 0, hence the + 1; the value left after the last line is the count.
        readme.lineCount = reader.number() + 1;
        readme.longestLine = std::max(readme.longestLine, reader.line().size());
    }
    return readme;
}

ReadmeWithLongLine GenerateReadmeWithLongLine(qsizetype textSize)
{
    ReadmeWithLongLine readme;
    // Assigns just the base part, leaving longLineNumber for the lines below to set.
    static_cast<GeneratedReadme &>(readme) = GenerateReadme(textSize);
    qsizetype at = 0;
    readme.longLineNumber = readme.lineCount * 3 / 4;
    // After n passes at is the start of line n, counted from 0, so the insert pushes that line
    // down and the long one takes its number.
    for (qsizetype line = 0; line < readme.longLineNumber; ++line)
        at = readme.text.indexOf(kLineBreak, at) + kLineBreak.size();
    readme.text.insert(at, QString(kLongLineLength, u'w') + kLineBreak.toString());
    ++readme.lineCount;
    return readme;
}

GeneratedReadme GenerateShortLineReadme(qsizetype lineCount, quint64 seed)
{
    static constexpr std::array<const char16_t *, 8> kShort = {
        u"{", u"}", u"else", u"?>", u"<?php", u"\t}", u"", u"#",
    };
    Random random(seed);
    ReadmeWriter writer(lineCount * 5);
    writer.header();
    GeneratedReadme readme;
    qsizetype lines = 0;
    while (lines < lineCount) {
        const qsizetype count = std::min<qsizetype>(random.between(10, 40), lineCount - lines);
        QString body;
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0)
                body += kLineBreak;
            body += QString::fromUtf16(random.pick(kShort));
        }
        // pick returns a reference into the temporary array, which lives until the whole statement
        // has run.
        writer.step(Type(random.pick(std::array<int, 3>{5, 6, 7})), QString(), body);
        lines += count + 4; // about the lines of the marker block and the body
    }
    readme.text = writer.take();
    // Exactly lineCount line breaks, the last one ending the text, as `wc -l`
    // counts lines; the cut may leave the last step short.
    qsizetype breaks = 0;
    for (qsizetype i = readme.text.indexOf(kLineBreak); i >= 0;
         i = readme.text.indexOf(kLineBreak, i + kLineBreak.size())) {
        if (++breaks == lineCount) {
            readme.text.truncate(i + kLineBreak.size());
            break;
        }
    }
    for (LineReader reader(readme.text); reader.next();) {
        readme.lineCount = reader.number() + 1;
        readme.longestLine = std::max(readme.longestLine, reader.line().size());
        // Steps are counted from the text, not taken from the writer, because the cut may have
        // removed the last markers.
        if (IsStepMarkerLine(reader.line()))
            ++readme.stepCount;
    }
    return readme;
}

QString SampleStepBody(qsizetype maxLineLength, quint64 seed)
{
    Random random(seed);
    QString body;
    // Lines over the limit are dropped and drawn again, so the body comes out with six lines. The
    // loop ends even for a limit of 0, since one pattern is empty and may be drawn without an
    // indent.
    for (qsizetype written = 0; written < 6;) {
        const QString line = CodeLine(random);
        if (line.size() > maxLineLength)
            continue;
        body += line;
        body += kLineBreak;
        ++written;
    }
    return body;
}

bool WriteReadmeFile(const QString &path, const QString &text)
{
    QFile file(path);
    const QByteArray bytes = text.toLatin1();
    // flush writes out what QFile still buffers, so that a write error turns the result false;
    // without it the error would come up in the destructor, which reports nothing.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

} // namespace quillmark::bench
