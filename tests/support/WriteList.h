#pragma once

#include "TestHost.h"

#include <QByteArray>
#include <QList>
#include <QTest>

// Both lists of settings writes in full, one write to a line, for a failure message:
// QCOMPARE on lists of different lengths gives only the lengths, not which write is missing.
inline QByteArray describeWrites(const QList<RecordingStore::Write> &actual,
                                 const QList<RecordingStore::Write> &expected)
{
    const auto lines = [](const QList<RecordingStore::Write> &writes) {
        QByteArray text;
        for (const RecordingStore::Write &write : writes)
            text += "\n  [" + write.section.toUtf8() + "] " + write.key.toUtf8() + '='
                + write.value.toUtf8();
        return text;
    };
    return "\nwrites made:" + lines(actual) + "\nwrites expected:" + lines(expected);
}

// Compares the writes a test saw with the writes it expects, showing both on a difference.
#define COMPARE_WRITES(actual, expected)                                                           \
    QVERIFY2((actual) == (expected), describeWrites((actual), (expected)).constData())
