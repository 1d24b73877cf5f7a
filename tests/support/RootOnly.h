#pragma once

#include <QTest>
#include <QtGlobal>

// For the cases that need mount, and so root. Each runs as a ctest entry of its own
// (vellomar_add_root_case), which counts the skip text below as skipped rather than passed;
// the test's main entry leaves such a case to it (VELLOMAR_MOUNT_CASES_APART=1). Where
// VELLOMAR_REQUIRE_MOUNTS=1 (the test run as root, and CI) a mount that fails is a failure.
#define MOUNT_OR_SKIP(mounting)                                                                    \
    do {                                                                                           \
        if (qEnvironmentVariableIntValue("VELLOMAR_MOUNT_CASES_APART") == 1)                       \
            QSKIP("runs as a ctest entry of its own");                                             \
        if (!(mounting)) {                                                                         \
            if (qEnvironmentVariableIntValue("VELLOMAR_REQUIRE_MOUNTS") == 1)                      \
                QFAIL("mount failed, and VELLOMAR_REQUIRE_MOUNTS=1 asks for the root-only cases"); \
            QSKIP("needs root: mount is not allowed on this machine");                             \
        }                                                                                          \
    } while (false)

// The same for a case that needs root for something else than mount: chattr, or files of
// other users. why: what is not allowed, as a string literal.
#define ROOT_OR_SKIP(possible, why)                                                                \
    do {                                                                                           \
        if (qEnvironmentVariableIntValue("VELLOMAR_MOUNT_CASES_APART") == 1)                       \
            QSKIP("runs as a ctest entry of its own");                                             \
        if (!(possible)) {                                                                         \
            if (qEnvironmentVariableIntValue("VELLOMAR_REQUIRE_MOUNTS") == 1)                      \
                QFAIL("not allowed, and VELLOMAR_REQUIRE_MOUNTS=1 asks for the root-only cases");  \
            QSKIP("needs root: " why);                                                             \
        }                                                                                          \
    } while (false)
