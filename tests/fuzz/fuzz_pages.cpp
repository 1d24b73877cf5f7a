// Builds a whole gallery in memory from fuzzed names, web path and sizes, reads every page
// back with a small HTML tokenizer and checks that nothing a user typed or a file was named
// can add a tag or an attribute, and that the pictures land on the right pages in order.
//
// Input: [rows - 1][columns - 1][web path length][width length][height length]
//        [web path][width][height][names separated by '/'], rows and columns modulo 10.

#include "PlainStaging.h"
#include "app/GenerateMessages.h"
#include "gallery/GalleryBuild.h"
#include "gallery/GetReady.h"
#include "gallery/PageText.h"
#include "host/Host.h"
#include "shared/FileNames.h"
#include "shared/GallerySession.h"
#include "shared/Messages.h"
#include "shared/PictureList.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

namespace {

// Caps the quadratic growth of the output: 200 names on a 1 x 1 grid give 200 pages, each with a
// bar of 200 links, so 40,000 links to check.
constexpr qsizetype MaxPictures = 200;

// checkPage walks these tags and texts in exactly this order, down to the single space between the
// two links, so a change here needs the same change there. Tag and attribute names must stay lower
// case, since isNameChar accepts no capitals.
const QByteArray Template
    = "<html><body><h1>##HEADER##</h1><p>##PAGES##</p><a href=\"##PREV##\">prev</a> "
      "<a href=\"##NEXT##\">next</a>##TABLE##</body></html>";

// Aborting is how a failed check reaches the fuzzer, which then keeps the input. Because it does
// not return, overrides such as openFileDialog can end in it without a return value.
[[noreturn]] void fail(const QByteArray &why)
{
    std::fprintf(stderr, "fuzz_pages: %s\n", why.constData());
    std::abort();
}

// A macro so that the message is only put together when the check fails.
#define EXPECT(condition, why)                                                                     \
    do {                                                                                           \
        if (!(condition))                                                                          \
            fail(why);                                                                             \
    } while (false)

// Quoted, with control and high bytes as \xHH, for the failure message.
QByteArray shown(const QByteArray &bytes)
{
    QByteArray out = "\"";
    for (const char c : bytes) {
        // Plain char may be signed; without the cast a byte such as 0xE9 would turn negative and
        // be printed wrongly. Backslash and quote also go out as hex, so the quoted text can be
        // read back in one way only.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && c != '\\' && c != '"')
            out += c;
        else
            out += "\\x" + QByteArray::number(byte, 16).rightJustified(2, '0');
    }
    return out + '"';
}

// Host --------------------------------------------------------------------------------------

// The desktop and the disk in one, so that the checks see both sides of the build.
class MemoryHost : public host::Desktop, public host::FileSystem
{
public:
    // Both halves of the host are this one object, which lets a MemoryHost be passed wherever the
    // build takes a host::Host.
    operator host::Host() { return {*this, *this}; }

    struct Box
    {
        QString text;
        QString title;
        host::Buttons buttons;
    };
    struct File
    {
        QString path;
        QByteArray bytes;
    };

    host::Answer messageBox(const QString &text, const QString &title,
                            host::Buttons buttons) override
    {
        // Records the box and answers at once. A yes/no question gets Yes, but it still counts as
        // a box, and the end of the run accepts exactly one.
        boxes.append({text, title, buttons});
        return buttons == host::Buttons::YesNo ? host::Answer::Yes : host::Answer::Ok;
    }
    QString openFileDialog(const QString &, const QString &, const QString &) override
    {
        fail("a build opened a file dialog");
    }
    void openUrl(const QString &, const shared::messages::Message &) override
    {
        fail("a build opened an address");
    }
    shared::Result<host::FolderListing> listFolder(const QString &) override
    {
        return host::FolderListing();
    }
    // Says yes to every path, made or not, so it proves nothing about the gallery folder; the
    // created list is what gets checked for that.
    bool isDirectory(const QString &) override { return true; }
    shared::Error createDirectory(const QString &path) override
    {
        // Repeated calls are kept too, so a folder made twice shows up as two entries.
        created.append(path);
        return {};
    }
    shared::Result<host::FileContent> readFile(const QString &, shared::FileUse) override
    {
        return shared::Error::system(EIO); // nothing to read here
    }
    QString resolveLinks(const QString &path) override { return path; }
    std::unique_ptr<host::FolderHold> holdForReplacing(const QString &) override
    {
        return nullptr; // no settings here
    }
    shared::Error replaceFile(const QString &, const QByteArray &,
                              const host::FileIdentity &) override
    {
        return shared::Error::system(EROFS); // no settings here
    }
    shared::Result<QString> moveAside(const QString &, const QString &) override
    {
        return shared::Error::system(EROFS); // no settings here
    }
    // Like the disk: the pages appear only on commit.
    class Staging : public PlainStaging
    {
    public:
        // The host is held by reference and must outlive the staging, because commit writes into
        // its file list.
        Staging(MemoryHost &host, QString folder)
            : m_host(host)
            , m_folder(std::move(folder))
        { }
        shared::Error stage(const QString &name, const QList<QByteArrayView> &pieces) override
        {
            // The pieces are only views, so they are joined into a buffer of our own that lasts
            // until commit.
            QByteArray bytes;
            for (const QByteArrayView piece : pieces)
                bytes += piece;
            // Folder and name are joined with no separator: the folder has to arrive ending in
            // '/', or the path check at the end of the run fails.
            m_staged.append({m_folder + name, bytes});
            return {};
        }
        shared::Result<host::CommitStatus> commit(const host::CommitSteps &) override
        {
            // Appending keeps the order of staging, which the final loop relies on when it takes
            // page n from index n - 1.
            m_host.files += m_staged;
            host::CommitStatus status;
            // Must be read before the list is cleared, or the count would be 0.
            status.replaced = m_staged.size();
            m_staged.clear();
            return status;
        }
        void discard() override { m_staged.clear(); }
        shared::Result<host::FreeSpace> freeSpace() override
        {
            // The cast comes before the shift because 1 << 40 does not fit a 32-bit int.
            return host::FreeSpace {qint64(1) << 40, 1, -1};
        }

    private:
        MemoryHost &m_host;
        QString m_folder;
        QList<File> m_staged;
    };
    std::unique_ptr<host::PageStaging> stagePages(const QString &folder,
                                                  const std::function<bool(QStringView)> &,
                                                  const host::CommitSteps &) override
    {
        return std::make_unique<Staging>(*this, folder);
    }
    // Nothing is ever stopped halfway in memory.
    shared::Result<host::CommitRecovery>
    finishStoppedCommit(const QString &, const std::function<bool(QStringView)> &,
                        const host::CommitSteps &) override
    {
        return host::CommitRecovery();
    }
    // A build has no folder of the program's own.
    host::OwnFolderOpening openOwnFolder(const QString &, const QStringList &,
                                         const QString &) override
    {
        fail("a build opened a folder of the program's own");
    }
    void beginProgress(qint64) override { }
    bool progress(host::ProgressStage, qint64, qint64) override { return true; }
    void endProgress() override { }

    QList<Box> boxes;
    QStringList created;
    QList<File> files;
};

// Input -------------------------------------------------------------------------------------

struct Case
{
    int rows = 1;
    int columns = 1;
    QString webPath;
    QString width;
    QString height;
    // Runs parallel to nameBytes: entry k of both comes from the same piece of input.
    shared::PictureList names;
    QList<QByteArray> nameBytes; // each name as the folder listing gave it
};

// Accepts input of any length. Header bytes past the end read as 0 and lengths are cut to what is
// left, so empty input gives a 1 x 1 grid, empty texts and no names.
Case readCase(const uint8_t *data, size_t size)
{
    const auto *bytes = reinterpret_cast<const char *>(data);
    size_t at = 0;
    auto byte = [&]() -> unsigned { return at < size ? data[at++] : 0U; };
    auto take = [&](size_t length) {
        // at never passes size, so the subtraction cannot wrap. With 3 bytes left, a length of 200
        // becomes 3.
        length = std::min(length, size - at);
        QByteArray piece(bytes + at, qsizetype(length));
        at += length;
        return piece;
    };

    Case c;
    // Maps a byte to 1..10, so neither side of the grid can be zero: 0 gives 1, 9 gives 10 and 10
    // gives 1 again.
    c.rows = 1 + int(byte() % 10);
    c.columns = 1 + int(byte() % 10);
    const size_t pathLength = byte();
    const size_t widthLength = byte();
    const size_t heightLength = byte();
    // Invalid UTF-8 becomes replacement characters here. The checks therefore compare with these
    // strings turned back into UTF-8, not with the raw input.
    c.webPath = QString::fromUtf8(take(pathLength));
    c.width = QString::fromUtf8(take(widthLength));
    c.height = QString::fromUtf8(take(heightLength));

    // A folder entry cannot hold '/' or NUL; empty pieces are not names.
    const QByteArray rest = take(size - at);
    for (QByteArray piece : rest.split('/')) {
        // NULs go before the empty test, so a piece made only of NULs is dropped as well.
        piece.replace('\0', QByteArray());
        if (piece.isEmpty())
            continue;
        // Counts accepted names only; empty pieces use up none of the limit. Equal names are kept,
        // so "a/a" stands for two pictures.
        if (c.names.size() == MaxPictures)
            break;
        // The builder gets the decoded name while the raw piece is kept beside it. Comparing pages
        // with the raw bytes shows whether decoding and writing back lost anything, even for names
        // that are not valid UTF-8.
        c.names.append(shared::decodeFileName(piece));
        c.nameBytes.append(piece);
    }
    return c;
}

// HTML --------------------------------------------------------------------------------------

struct Attribute
{
    QByteArrayView name;
    // Owns its bytes only if an entity was decoded; otherwise decodeEntities wraps the page's own
    // memory, so the page must outlive it.
    QByteArray value;
};

// Names and undecoded text point into the page, which outlives its tokens.
struct Token
{
    enum Kind { Start, End, Text };
    Kind kind = Text;
    QByteArrayView name;
    // An index rather than a pointer, because the attribute vector moves its elements as it grows.
    size_t firstAttribute = 0; // into Markup::attributes
    size_t attributeCount = 0;
    QByteArray text;
};

struct Markup
{
    std::vector<Token> tokens;
    std::vector<Attribute> attributes;
};

QByteArray describe(const Token &t)
{
    switch (t.kind) {
    case Token::Start:
        return "<" + t.name.toByteArray() + ">";
    case Token::End:
        return "</" + t.name.toByteArray() + ">";
    case Token::Text:
        return "text " + shown(t.text);
    }
    // Reached only if kind holds a value outside the enum.
    return {};
}

// Decodes the five entities the builder writes. Anything else that escaping should have
// removed is a fault: a bare '&', '<', '>' or quote.
QByteArray decodeEntities(QByteArrayView raw, const char *where)
{
    static const std::pair<QByteArrayView, char> Entities[]
        = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&#39;", '\''}};
    // Has to look at the raw text, since the decoded text may rightly hold these characters.
    for (const char c : raw)
        EXPECT(c != '<' && c != '>' && c != '"' && c != '\'',
               QByteArray("unescaped markup character in ") + where + ": "
                   + shown(raw.toByteArray()));
    // Most pieces hold no entity at all: no copy then.
    if (!raw.contains('&'))
        return QByteArray::fromRawData(raw.data(), raw.size());

    QByteArray out;
    // Every entity is longer than the character it stands for, so the result cannot outgrow the
    // raw size.
    out.reserve(raw.size());
    qsizetype i = 0;
    // One pass, and decoded characters are not looked at again: "&amp;lt;" yields the text "&lt;"
    // and not '<'.
    while (i < raw.size()) {
        if (raw[i] != '&') {
            out += raw[i++];
            continue;
        }
        bool known = false;
        for (const auto &[entity, decoded] : Entities) {
            // No entity is a prefix of another, so the order of the table does not matter.
            if (raw.sliced(i).startsWith(entity)) {
                out += decoded;
                i += entity.size();
                known = true;
                break;
            }
        }
        // i moves only on a match, so stopping here also keeps the loop from running forever on an
        // unknown '&'.
        EXPECT(known, QByteArray("bare '&' in ") + where + ": " + shown(raw.toByteArray()));
    }
    return out;
}

bool isNameChar(char c)
{
    // Capitals are left out on purpose of strictness: "<TABLE>" fails in readName as a tag without
    // a name. readName itself allows '-' after the first character.
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Far stricter than a browser: comments, capitals, unquoted or single-quoted values and tabs or
// line breaks inside a tag all abort. Markup that slips in through a name thus either stops here
// or becomes a token or attribute that PageReader does not expect.
Markup tokenize(const QByteArray &page)
{
    Markup markup;
    std::vector<Token> &tokens = markup.tokens;
    // Only a guess to save reallocations; a page with more tokens still works.
    tokens.reserve(size_t(page.size() / 8));
    const qsizetype n = page.size();
    const QByteArrayView all(page);
    qsizetype i = 0;
    // Reads as NUL past the end, so the look-ahead tests below fail cleanly on a page that is cut
    // off.
    auto at = [&](qsizetype k) { return k < n ? page.at(k) : '\0'; };
    auto readName = [&](const char *what) {
        const qsizetype begin = i;
        while (i < n && (isNameChar(page.at(i)) || (page.at(i) == '-' && i > begin)))
            ++i;
        EXPECT(i > begin,
               QByteArray("missing ") + what + " name at byte " + QByteArray::number(begin));
        return all.sliced(begin, i - begin);
    };

    while (i < n) {
        if (page.at(i) != '<') {
            // Text runs to the next '<' or the end of the page, so two text tokens never follow
            // each other and PageReader::text compares the whole run.
            qsizetype end = page.indexOf('<', i);
            if (end < 0)
                end = n;
            Token text;
            text.text = decodeEntities(all.sliced(i, end - i), "text");
            tokens.push_back(std::move(text));
            i = end;
            continue;
        }
        ++i;
        Token tag;
        if (at(i) == '/') {
            tag.kind = Token::End;
            ++i;
            tag.name = readName("end tag");
            EXPECT(at(i) == '>', describe(tag) + " does not close at once");
            ++i;
            tokens.push_back(std::move(tag));
            continue;
        }
        tag.kind = Token::Start;
        tag.name = readName("tag");
        // Taken before any attribute is read, so that the tag's attributes form one unbroken run:
        // with 6 in the list already, a tag with 4 attributes owns 6 to 9.
        tag.firstAttribute = markup.attributes.size();
        for (;;) {
            // Must come first, as page.at(i) below needs a valid index.
            EXPECT(i < n, "page ends inside " + describe(tag));
            if (page.at(i) == '>') {
                ++i;
                break;
            }
            // Demands a space before every attribute, so a="x"b="y" is refused.
            EXPECT(page.at(i) == ' ', "unexpected byte inside " + describe(tag));
            while (at(i) == ' ')
                ++i;
            // Spaces before the '>' are allowed; the next turn of the loop takes the bracket.
            if (at(i) == '>')
                continue;
            const QByteArrayView attribute = readName("attribute");
            EXPECT(at(i) == '=' && at(i + 1) == '"',
                   "attribute " + attribute.toByteArray() + " of " + describe(tag)
                       + " has no quoted value");
            i += 2;
            // The value ends at the first quote, as in a browser. An unescaped quote in a name
            // would cut the value short here, and the rest would be read as further attributes.
            const qsizetype close = page.indexOf('"', i);
            EXPECT(close >= 0, "value of " + attribute.toByteArray() + " is never closed");
            markup.attributes.push_back(
                {attribute, decodeEntities(all.sliced(i, close - i), "an attribute value")});
            ++tag.attributeCount;
            i = close + 1;
        }
        tokens.push_back(std::move(tag));
    }
    return markup;
}

// Expected values -----------------------------------------------------------------------------

// Without an allocation: the link bar of a big gallery holds tens of thousands of numbers.
using Digits = std::array<char, 24>;

// The view points into the caller's buffer, so it is good only until that buffer is reused or goes
// away. A qint64 needs at most 20 characters including the sign, so 24 are enough and to_chars
// cannot fail.
QByteArrayView decimal(qint64 number, Digits &digits)
{
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    return {digits.data(), end - digits.data()};
}

QByteArray pageName(qint64 page)
{
    return "page" + QByteArray::number(page) + ".html";
}

QByteArray withSlashes(const QString &webPath)
{
    // Backslashes must be turned first, so that "\pics" becomes "/pics/" and does not gain a
    // second leading slash. An empty path becomes a single "/", as the slash put in front also
    // satisfies the test for the end.
    QByteArray path = webPath.toUtf8();
    path.replace('\\', '/'); // a web path never holds a backslash
    if (!path.startsWith('/'))
        path.prepend('/');
    if (!path.endsWith('/'))
        path.append('/');
    return path;
}

// RFC 3986 pchar: unreserved, sub-delims, ':' and '@' stay; everything else is %XX.
bool keptInSegment(unsigned char c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
        return true;
    // '%' is not in the list, so a name like "50%" has to appear as "50%25". '&' and the
    // apostrophe stay as they are in the URL; their HTML escaping has been undone by
    // decodeEntities before the comparison.
    return QByteArrayView("-._~!$&'()*+,;=:@").contains(char(c));
}

// Works byte by byte, not by character: a space gives %20, a tab %09 with its leading zero, and a
// two-byte UTF-8 letter gives two escapes.
QByteArray percentEncoded(const QByteArray &name)
{
    QByteArray out;
    for (const char c : name) {
        if (keptInSegment(static_cast<unsigned char>(c)))
            out += c;
        else
            out += '%'
                + QByteArray::number(static_cast<unsigned char>(c), 16)
                      .toUpper()
                      .rightJustified(2, '0');
    }
    return out;
}

// Takes both cases of hex digit. Lower-case escapes are caught later, when checkPage compares the
// segment with percentEncoded.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

QByteArray percentDecoded(const QByteArray &segment)
{
    QByteArray out;
    for (qsizetype i = 0; i < segment.size(); ++i) {
        const char c = segment.at(i);
        // An unescaped delimiter would end the path segment in a browser, so the link would lead
        // to another file even though the bytes look right.
        EXPECT(c != '/' && c != '?' && c != '#',
               "src segment " + shown(segment) + " holds a URL delimiter");
        if (c != '%') {
            out += c;
            continue;
        }
        // Digits past the end count as -1, so a segment ending in "%4" fails instead of being read
        // out of range.
        const int high = i + 1 < segment.size() ? hexValue(segment.at(i + 1)) : -1;
        const int low = i + 2 < segment.size() ? hexValue(segment.at(i + 2)) : -1;
        EXPECT(high >= 0 && low >= 0, "broken %-escape in " + shown(segment));
        // For example, %41 gives 4 * 16 + 1 = 65, the letter A.
        out += char(high * 16 + low);
        // Skips the two digits; the loop's own step skips the '%'.
        i += 2;
    }
    return out;
}

// Page walk -------------------------------------------------------------------------------

class PageReader
{
public:
    // Keeps references to both lists, so the Markup must outlive the reader. The page number
    // serves the messages only.
    PageReader(const Markup &markup, qint64 page)
        : m_tokens(markup.tokens)
        , m_attributes(markup.attributes)
        , m_page(page)
    { }

    // The next token is this start tag with exactly these attributes in this order.
    // Returns the tag's first attribute.
    const Attribute *start(QByteArrayView name, std::initializer_list<QByteArrayView> attributes)
    {
        const Token &t = next();
        EXPECT(t.kind == Token::Start && t.name == name,
               where() + "expected <" + name.toByteArray() + ">, got " + describe(t));
        // For a tag without attributes this may point one past the end, so callers read through it
        // only after asking for at least one attribute.
        const Attribute *first = m_attributes.data() + t.firstAttribute;
        // Checked before the names, which keeps first[k] inside this tag's own run. An attribute
        // added by a fuzzed text is caught here.
        EXPECT(attributes.size() == t.attributeCount,
               where() + describe(t) + " has " + QByteArray::number(t.attributeCount)
                   + " attributes, expected " + QByteArray::number(attributes.size()));
        qsizetype k = 0;
        for (const QByteArrayView attribute : attributes) {
            EXPECT(first[k].name == attribute,
                   where() + describe(t) + " attribute " + QByteArray::number(k) + " is "
                       + first[k].name.toByteArray() + ", expected " + attribute.toByteArray());
            ++k;
        }
        return first;
    }

    void end(QByteArrayView name)
    {
        const Token &t = next();
        EXPECT(t.kind == Token::End && t.name == name,
               where() + "expected </" + name.toByteArray() + ">, got " + describe(t));
    }

    void text(QByteArrayView expected)
    {
        const Token &t = next();
        EXPECT(t.kind == Token::Text && t.text == expected,
               where() + "expected text " + shown(expected.toByteArray()) + ", got " + describe(t));
    }

    bool startsWith(QByteArrayView name) const
    {
        // Looks without taking the token. The row and cell loops use it to decide whether to go
        // on, and start() then consumes the tag.
        return m_next < m_tokens.size() && m_tokens[m_next].kind == Token::Start
            && m_tokens[m_next].name == name;
    }

    void finished() const
    {
        // The token in the message is looked up only when the check fails, and then m_next is
        // below the size, as next() stops at the end.
        EXPECT(m_next == m_tokens.size(),
               where() + "more after the end: " + describe(m_tokens[m_next]));
    }

    QByteArray where() const { return "page " + QByteArray::number(m_page) + ": "; }

private:
    const Token &next()
    {
        EXPECT(m_next < m_tokens.size(), where() + "ends too early");
        // The token is used up even if the caller then rejects it, as a rejection ends the run.
        return m_tokens[m_next++];
    }

    const std::vector<Token> &m_tokens;
    const std::vector<Attribute> &m_attributes;
    size_t m_next = 0;
    qint64 m_page;
};

// Walks one page token by token in a fixed order, so anything extra, absent or moved fails.
// nextPicture carries over from page to page: the pages must be checked in ascending order, with
// the counter starting at 0.
void checkPage(const QByteArray &bytes, qint64 page, qint64 totalPages, const Case &c,
               const QList<QByteArray> &nameBytes, qsizetype &nextPicture)
{
    const Markup markup = tokenize(bytes);
    PageReader r(markup, page);
    const QByteArray width = c.width.toUtf8();
    const QByteArray height = c.height.toUtf8();
    const QByteArray webPath = withSlashes(c.webPath);
    auto value = [](const Attribute *attributes, size_t k) -> const QByteArray & {
        return attributes[k].value;
    };

    // Every link names one of the gallery's pages exactly as "page<n>.html".
    auto link = [&](QByteArrayView label) {
        const QByteArray &href = value(r.start("a", {"href"}), 0);
        Digits digits;
        qint64 target = 0;
        // For "page12.html", 11 bytes long, the digits are sliced(4, 2), "12". Writing the parsed
        // number again and comparing refuses "page012.html", as well as "page.html" and numbers
        // too large for qint64, which leave target at 0.
        const bool named = href.startsWith("page") && href.endsWith(".html")
            && std::from_chars(href.begin() + 4, href.end() - 5, target).ptr == href.end() - 5
            && decimal(target, digits) == QByteArrayView(href).sliced(4, href.size() - 9);
        EXPECT(named && target >= 1 && target <= totalPages,
               r.where() + "link " + shown(href) + " names no page of the gallery");
        r.text(label);
        r.end("a");
        return target;
    };

    r.start("html", {});
    r.start("body", {});
    r.start("h1", {});
    r.text("Page " + QByteArray::number(page) + " of " + QByteArray::number(totalPages));
    r.end("h1");

    r.start("p", {});
    r.text("Skip to ");
    for (qint64 j = 1; j <= totalPages; ++j) {
        if (j > 1)
            r.text(" | ");
        Digits digits;
        // link() has compared the label with j already; this makes the address agree with the
        // label.
        EXPECT(link(decimal(j, digits)) == j, r.where() + "link bar out of order");
    }
    r.end("p");

    const qint64 previous = link("prev");
    r.text(" ");
    const qint64 next = link("next");
    // The links go round in a circle: with 3 pages, page 1 leads back to 3 and page 3 on to 1. A
    // single page links to itself both ways.
    EXPECT(previous == (page == 1 ? totalPages : page - 1), r.where() + "wrong previous page");
    EXPECT(next == (page == totalPages ? 1 : page + 1), r.where() + "wrong next page");

    const Attribute *table = r.start("table", {"border", "width", "height"});
    EXPECT(value(table, 0) == ".5" && value(table, 1) == width && value(table, 2) == height,
           r.where() + "table size " + shown(value(table, 1)) + " x " + shown(value(table, 2)));
    r.text("\r\n");

    const qsizetype perPage = qsizetype(c.rows) * c.columns;
    // The last page takes what is left. With 7 names on a 2 x 2 grid there are 2 pages, holding 4
    // and 7 - 1 * 4 = 3 pictures. Without names, the only page holds 0 and its table has no rows.
    const qsizetype onThisPage
        = page < totalPages ? perPage : nameBytes.size() - (totalPages - 1) * perPage;
    qsizetype placed = 0;
    int rowCount = 0;
    while (r.startsWith("tr")) {
        r.start("tr", {});
        r.text("\r\n");
        ++rowCount;
        int cells = 0;
        while (r.startsWith("td")) {
            const Attribute *td = r.start("td", {"width", "height", "rowspan", "colspan"});
            EXPECT(value(td, 0) == width && value(td, 1) == height && value(td, 2) == "1"
                       && value(td, 3) == "1",
                   r.where() + "cell attributes");
            const Attribute *img
                = r.start("img", {"src", "width", "height", "hspace", "vspace", "border", "alt"});
            r.end("td");
            r.text("\r\n");
            ++cells;

            // Comes before the name is fetched, since an extra cell would index past the list.
            EXPECT(nextPicture < nameBytes.size(), r.where() + "more pictures than were listed");
            const QByteArray &name = nameBytes.at(nextPicture);
            const QByteArray &src = value(img, 0);
            EXPECT(src.startsWith(webPath),
                   r.where() + "src " + shown(src) + " does not start with " + shown(webPath));
            const QByteArray segment = src.mid(webPath.size());
            // Shows that the link leads to the right file, whatever its spelling.
            EXPECT(percentDecoded(segment) == name,
                   r.where() + "src " + shown(src) + " does not decode to " + shown(name));
            // Pins the spelling too: "%2D" for '-' decodes correctly but is a needless escape, and
            // is refused here.
            EXPECT(segment == percentEncoded(name),
                   r.where() + "src segment " + shown(segment) + " for " + shown(name)
                       + " should be " + shown(percentEncoded(name)));
            EXPECT(value(img, 1) == width && value(img, 2) == height && value(img, 3) == "0"
                       && value(img, 4) == "0" && value(img, 5) == "0",
                   r.where() + "img attributes");
            // Compared after entity decoding and on raw bytes, so the name must come through the
            // alt text unchanged.
            EXPECT(value(img, 6) == "Vellomar - " + name,
                   r.where() + "alt " + shown(value(img, 6)) + " for " + shown(name));
            ++nextPicture;
        }
        r.end("tr");
        r.text("\r\n");
        EXPECT(cells > 0, r.where() + "empty row");
        placed += cells;
        // Only the row that completes the page may be short. With 3 columns and 5 pictures, rows
        // of 3 and 2 pass, while 2 and 3 fail at the first row, where placed is 2 and not 5.
        EXPECT(cells == c.columns || placed == onThisPage,
               r.where() + "row " + QByteArray::number(rowCount) + " holds "
                   + QByteArray::number(cells) + " of " + QByteArray::number(c.columns)
                   + " pictures before the page is full");
    }
    EXPECT(placed == onThisPage,
           r.where() + "holds " + QByteArray::number(placed) + " pictures, expected "
               + QByteArray::number(onThisPage));
    EXPECT(rowCount <= c.rows, r.where() + "too many rows");

    r.end("table");
    r.text("\r\n");
    r.end("body");
    r.end("html");
    r.text("\r\n");
    r.finished();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Case c = readCase(data, size);
    const QList<QByteArray> &nameBytes = c.nameBytes;

    const qint64 perPage = qint64(c.rows) * c.columns;
    // Rounds up: 7 names at 4 a page give (7 + 3) / 4 = 2, and 8 names also give 2. An empty
    // gallery is raised from 0 to 1, as it still gets a page.
    const qint64 totalPages = std::max<qint64>(1, (c.names.size() + perPage - 1) / perPage);

    shared::GallerySession session;
    session.TemplateText = Template;
    session.WorkingPage = Template;
    session.TotalPictures = QString::number(c.names.size());
    session.TotalPages = QString::number(totalPages);

    gallery::GalleryRequest request;
    // Fixed rather than fuzzed, so the folder and page paths expected below are known in advance.
    request.galleryName = QStringLiteral("Gallery1");
    request.webPath = c.webPath;
    request.width = c.width;
    request.height = c.height;
    request.rows = c.rows;
    request.columns = c.columns;

    MemoryHost host;
    // Runs before the build, which expects the folder to be there; only a result of Created allows
    // newFolder to be set below.
    EXPECT(GetReady(request.galleryName, QStringLiteral("/app"), host).result
               == GetReadyResult::Created,
           "folder not made");
    request.newFolder = true;
    // From here on the request holds the normalised path while c.webPath keeps the typed one.
    // withSlashes works out the same result on its own for comparison.
    request.webPath = gallery::normaliseWebPath(request.webPath);
    EXPECT(request.webPath.toUtf8() == withSlashes(c.webPath),
           "web path normalised as " + shown(request.webPath.toUtf8()));
    // Works from the inside out: the build runs first, its outcome becomes a message, and telling
    // it adds the box that is checked below.
    host.tell(app::buildMessage(
        gallery::buildGallery(gallery::galleryFolder(QStringLiteral("/app"), request.galleryName),
                              session, c.names, request, host, app::tellingRecovery(host))));
    EXPECT((host.created == QStringList {QStringLiteral("/app/Gallery1")}),
           "gallery folder not created exactly once");
    // Also guards the loop below, which indexes files by page number.
    EXPECT(host.files.size() == totalPages,
           QByteArray::number(host.files.size()) + " pages written, expected "
               + QByteArray::number(totalPages));
    // An outcome with only the folder filled in stands for success. The expected text comes from
    // the same buildMessage, so new wording needs no change here.
    gallery::BuildOutcome created;
    created.galleryFolder = QStringLiteral("/app/Gallery1/");
    const shared::messages::Message done = app::buildMessage(created);
    EXPECT(host.boxes.size() == 1 && host.boxes.first().title == done.title
               && host.boxes.first().text == done.text
               && host.boxes.first().buttons == host::Buttons::Ok,
           "the build did not end with the one \"Gallery Created\" message");
    EXPECT(session.WorkingPage == session.TemplateText, "working page not reset to the template");

    // Shared by all pages, so a picture repeated or skipped at a page boundary shifts the count
    // and fails.
    qsizetype nextPicture = 0;
    for (qint64 page = 1; page <= totalPages; ++page) {
        const MemoryHost::File &file = host.files.at(page - 1);
        EXPECT(file.path == QStringLiteral("/app/Gallery1/") + QString::fromLatin1(pageName(page)),
               "page " + QByteArray::number(page) + " written to " + file.path.toUtf8());
        checkPage(file.bytes, page, totalPages, c, nameBytes, nextPicture);
    }
    // checkPage refuses surplus pictures; this refuses leftover ones.
    EXPECT(nextPicture == nameBytes.size(), "not every picture was placed");

    // The size the build checked against the free space is the size it wrote.
    qint64 written = 0;
    qint64 largest = 0;
    for (const MemoryHost::File &file : host.files) {
        written += file.bytes.size();
        largest = std::max<qint64>(largest, file.bytes.size());
    }
    // Measures again with the inputs the build had, including the normalised path; the typed one
    // could differ in length and give other totals.
    const gallery::PageTemplate parsed(Template);
    const gallery::TableMarkup markup(c.width, c.height, request.webPath);
    const gallery::GallerySize measured = gallery::measureGallery(
        gallery::PageGenerator(parsed, markup, c.names, c.rows, c.columns, totalPages));
    EXPECT(measured.totalBytes == written && measured.largestPage == largest,
           "measured " + QByteArray::number(measured.totalBytes) + " bytes, written "
               + QByteArray::number(written));
    return 0;
}
