/*
 * Keeps an INI document in memory in step with a settings file that other windows may change too.
 * A write reads the file under a hold on its folder, lays the entries not yet saved over what it
 * finds, and replaces the file only when the bytes differ. While writes are held they change
 * memory alone, and releaseWrites() saves them together. m_onDisk tells whether the file has moved
 * on, and m_unsaved is what must survive a fresh read.
 */
#include "setup/SettingsStore.h"

#include "setup/SettingValue.h"

#include <QScopeGuard>

#include <algorithm>
#include <utility>

namespace messages = shared::messages;

namespace setup {

namespace {

// Every missing folder above path, as mkdir -p makes them.
shared::Error makeParentFolders(host::Host host, const QString &path)
{
    // The search starts at 1 to skip the root's slash. "/a/b/c.ini" makes "/a", then "/a/b"; the
    // part after the last slash is the file and is not made.
    for (qsizetype slash = path.indexOf(QLatin1Char('/'), 1); slash > 0;
         slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
        const QString folder = path.first(slash);
        if (host.files.isDirectory(folder))
            continue;
        // A failed creation does not matter if the folder is there by now, as when another process
        // made it after the check above.
        if (shared::Error made = host.files.createDirectory(folder);
            !made.ok() && !host.files.isDirectory(folder))
            return made;
    }
    return {};
}

} // namespace

QString IniSettingsStore::defaultFilePath()
{
    QString base = shared::decodeFileName(qgetenv("XDG_CONFIG_HOME"));
    // An unset, empty or relative variable falls back to the home folder.
    if (!base.startsWith(QLatin1Char('/')))
        base = shared::homeFolder() + QStringLiteral("/.config");
    // A home of "/" or a configuration folder given with a slash at its end.
    return shared::withoutDoubledSlashes(base + QStringLiteral("/kvx-vellomar/") + ApplicationName
                                         + QStringLiteral(".ini"));
}

IniSettingsStore::IniSettingsStore(QString filePath, host::Host host)
    : m_filePath(std::move(filePath))
    , m_host(host)
{
    load();
}

void IniSettingsStore::load()
{
    const shared::Result<host::FileContent> file
        = m_host.files.readFile(m_host.files.resolveLinks(m_filePath), shared::FileUse::Settings);
    // No file yet is no trouble: the document and m_onDisk stay empty and nobody is told.
    if (file.value().missing)
        return;
    std::optional<IniDocument> document;
    if (file.ok() && (document = IniDocument::parse(file.value().bytes))) {
        m_document = std::move(*document);
        m_onDisk = file.value().bytes;
        return;
    }
    // Set aside as Gallery.ini.unreadable when not understood; else left for every save to see.
    m_troubleTold = true;
    // Only a file that was read but not understood is moved. A read error is wrapped as a failed
    // result, so that it ends in the same branch as a move that failed.
    const shared::Result<QString> aside = file.ok()
        ? m_host.files.moveAside(m_filePath, QStringLiteral(".unreadable"))
        : shared::Result<QString>(file.error());
    if (aside.ok()) {
        m_host.desktop.tell(messages::settingsSetAside(m_filePath, aside.value()));
        return;
    }
    m_refusedAtStart = true;
    m_host.desktop.tell(messages::settingsNotRead(m_filePath, messages::reason(aside.error())));
}

void IniSettingsStore::WriteSetting(const QString &section, const QString &key,
                                    const QString &value)
{
    const QByteArray sectionBytes = shared::encodeFileName(section);
    const QByteArray keyBytes = shared::encodeFileName(key);
    // Compared with the file now, which another window may have changed (unless held: start-up).
    std::optional<FileNow> now;
    // Runs on every return below, so a hold taken by readNow() never outlasts the call.
    const auto release = qScopeGuard([this] { releaseHold(); });
    if (!m_held) {
        now = readNow();
        // The result is not needed here: with an unfit file the document stays as it was, and
        // save() checks again and tells the user.
        catchUp(now->content);
    }
    // With the file gone, even an unchanged value goes on to save(), which writes the file anew.
    const bool absent = now && now->content.value().missing;
    const std::optional<QByteArray> stored = m_document.value(sectionBytes, keyBytes);
    // Compared decoded, so a value merely spelled otherwise in the file, such as "\x1f" for
    // "\x1F", causes no rewrite.
    if (!absent && stored && decodeValue(*stored) == value)
        return;
    const QByteArray encoded = encodeValue(value);
    // Measured by the writer itself: never a file that the reader would refuse.
    IniDocument changed = m_document;
    // Tried on a copy: a value that makes the file too large leaves both m_document and m_unsaved
    // untouched.
    changed.setValue(sectionBytes, keyBytes, encoded);
    if (const qsizetype size = changed.bytes().size(); size > shared::MaxSettingsBytes) {
        tellOnce(
            m_tooLargeTold,
            messages::settingTooLarge(section, key, m_filePath, size, shared::MaxSettingsBytes));
        return;
    }
    m_document = std::move(changed);
    // One change for each entry: setting it again replaces the waiting value, so catchUp() lays
    // only the latest over the file.
    auto same = std::find_if(m_unsaved.begin(), m_unsaved.end(), [&](const Change &change) {
        return change.section == sectionBytes && change.key == keyBytes;
    });
    if (same != m_unsaved.end())
        same->value = encoded;
    else
        m_unsaved.push_back({sectionBytes, keyBytes, encoded});
    // Hands over the read made above, so the first round of save() works on the same content that
    // was compared.
    if (!m_held)
        save(std::move(now));
}

QString IniSettingsStore::ReadSetting(const QString &section, const QString &key) const
{
    const std::optional<QByteArray> stored
        = m_document.value(shared::encodeFileName(section), shared::encodeFileName(key));
    return stored ? decodeValue(*stored) : QString();
}

void IniSettingsStore::releaseWrites()
{
    m_held = false;
    // Start-up's defaults over a file it could not read never go over the user's values.
    if (m_refusedAtStart)
        m_unsaved.clear();
    m_refusedAtStart = false;
    save();
    releaseHold();
}

void IniSettingsStore::tellOnce(bool &told, const messages::Message &message)
{
    if (told)
        return;
    told = true;
    releaseHold(); // another window's save need not wait for the user to read this
    m_host.desktop.tell(message);
}

// Through its links resolved once: only the regular file read and understood is written over.
IniSettingsStore::FileNow IniSettingsStore::readNow()
{
    const QString target = m_host.files.resolveLinks(m_filePath);
    // The rounds of one save share a hold as long as the links lead to the same file; when they
    // lead elsewhere, the hold moves to the new target.
    if (!m_hold || target != m_heldFor) {
        m_hold.reset(); // never two at once: the second would wait for the first
        m_hold = m_host.files.holdForReplacing(target);
        m_heldFor = target;
    }
    return {target, m_host.files.readFile(target, shared::FileUse::Settings)};
}

// Parses into a separate document and swaps it in only on success, so an unfit file leaves
// m_document and m_onDisk alone. When another window changed one entry and this one another, both
// survive; on the same entry, ours wins.
bool IniSettingsStore::catchUp(const shared::Result<host::FileContent> &read)
{
    const host::FileContent &now = read.value();
    if (now.missing) {
        // The document in memory is kept whole. Emptying m_onDisk makes save() see a difference
        // and write it all again.
        m_onDisk.clear();
        return true;
    }
    if (!read.ok())
        return false;
    // The document already holds these bytes with the unsaved entries on top, so there is nothing
    // to merge.
    if (now.bytes == m_onDisk)
        return true;
    std::optional<IniDocument> document = IniDocument::parse(now.bytes);
    if (!document)
        return false;
    for (const Change &change : m_unsaved)
        document->setValue(change.section, change.key, change.value);
    m_document = std::move(*document);
    m_onDisk = now.bytes;
    return true;
}

void IniSettingsStore::save(std::optional<FileNow> first)
{
    // A further round follows only when the file changed during the last one; the limit keeps a
    // busy file from holding the caller forever.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const FileNow read = attempt == 0 && first ? std::move(*first) : readNow();
        const QString &target = read.target;
        const host::FileContent &now = read.content.value();
        // On this and the other failing returns m_unsaved keeps its entries, so a later save can
        // still take them along.
        if (!catchUp(read.content)) {
            const QString why = read.content.ok() ? messages::notASettingsFile()
                                                  : messages::reason(read.content.error());
            tellOnce(m_troubleTold, messages::settingsNotSavedToFile(m_filePath, why));
            return;
        }

        const QByteArray bytes = m_document.bytes();
        if (bytes.size() > shared::MaxSettingsBytes) {
            // Only with edits made meanwhile: the largest of ours is named.
            const auto largest = std::max_element(
                m_unsaved.begin(), m_unsaved.end(),
                [](const Change &a, const Change &b) { return a.value.size() < b.value.size(); });
            // With nothing unsaved, no entry of ours is to blame and none can be named.
            if (largest != m_unsaved.end())
                tellOnce(m_tooLargeTold,
                         messages::settingTooLarge(shared::decodeFileName(largest->section),
                                                   shared::decodeFileName(largest->key), m_filePath,
                                                   bytes.size(), shared::MaxSettingsBytes));
            return;
        }
        // Equal bytes count as written: no folder is made and no file replaced, but the unsaved
        // entries and the told flags are still cleared.
        shared::Error written
            = bytes == m_onDisk ? shared::Error() : makeParentFolders(m_host, m_filePath);
        if (bytes != m_onDisk && written.ok())
            written = m_host.files.replaceFile(target, bytes, now.identity);
        if (written.ok()) {
            m_onDisk = bytes;
            m_unsaved.clear();
            m_troubleTold = m_tooLargeTold = false;
            return;
        }
        // Replaced or changed between the read and the rename: read it again.
        const host::FileContent after
            = m_host.files.readFile(target, shared::FileUse::Settings).value();
        // Still the same file, or still none: the failure has another cause, such as a full disk,
        // and reading again would not help. Otherwise the next round merges the new content first.
        if (after.identity == now.identity && after.missing == now.missing) {
            tellOnce(m_troubleTold,
                     messages::settingsNotSaved(m_filePath, messages::reason(written)));
            return;
        }
    }
    // Each round found the file changed again.
    tellOnce(m_troubleTold,
             messages::settingsNotSaved(m_filePath, messages::settingsFileChanged()));
}

} // namespace setup
