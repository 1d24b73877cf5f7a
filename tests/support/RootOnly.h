#pragma once

#include <QTest>
#include <QtGlobal>

// For the cases that need root: a mount, a device node, another user. Each runs as a ctest
// entry of its own (vellomar_add_root_case), which counts the skip text below as skipped rather
// than passed, and the test command shows it as the user's case ("needs root (what)"); the test's
// main entry leaves such a case to it (VELLOMAR_MOUNT_CASES_APART=1). Where
// VELLOMAR_REQUIRE_MOUNTS=1 (the test run as root, and CI) a step that fails is a failure.
#define ROOT_OR_SKIP(step, what)                                                                   \
    do {                                                                                           \
        if (qEnvironmentVariableIntValue("VELLOMAR_MOUNT_CASES_APART") == 1)                       \
            QSKIP("runs as a ctest entry of its own");                                             \
        if (!(step)) {                                                                             \
            if (qEnvironmentVariableIntValue("VELLOMAR_REQUIRE_MOUNTS") == 1)                      \
                QFAIL(what " failed, and VELLOMAR_REQUIRE_MOUNTS=1 asks for the root-only cases"); \
            QSKIP("needs root (" what ")");                                                        \
        }                                                                                          \
    } while (false)

#define MOUNT_OR_SKIP(mounting) ROOT_OR_SKIP(mounting, "mounting a file system")
