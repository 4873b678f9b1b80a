/*
 * Registers the message-thread environment during static initialisation, before the tests run.
 */
#include "tests/support/MessageThread.h"

namespace
{
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment (new klavortest::MessageThreadEnvironment());
}
