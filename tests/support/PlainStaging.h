#pragma once

#include "host/FileSystem.h"

// A staging double's answers where nothing goes wrong: the folder held, nothing in the way,
// nothing left behind, no commit stopped there before. The double writes the rest.
class PlainStaging : public host::PageStaging
{
public:
    [[nodiscard]] shared::Error lock() const override { return {}; }
    shared::Error inTheWay(const QString &) override { return {}; }
    void removeFolderIfEmpty() override { }
    [[nodiscard]] host::StagingNotes notes() const override { return {}; }
    [[nodiscard]] shared::Result<host::CommitRecovery> recovery() const override
    {
        return host::CommitRecovery();
    }
};
