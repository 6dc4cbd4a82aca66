/*
 * Pins or switches LC_NUMERIC, which is shared by the whole process, so a scope that changed it
 * puts the earlier locale back when it ends.
 */
#include "tests/support/NumericLocale.h"

#include "platform/Environment.h"

#include <clocale>
#include <cstdlib>

namespace kiostra::test {

void pinNumericLocaleUnlessAsked()
{
    if (!std::getenv("KIOSTRA_TEST_NATIVE_NUMERIC"))
        env::pinNumericLocale();
}

NumericLocaleScope::NumericLocaleScope(std::initializer_list<const char*> names)
{
    // Copied, because a later setlocale call may overwrite the returned string.
    if (const char* now = std::setlocale(LC_NUMERIC, nullptr))
        previous_ = now;
    for (const char* name : names)
        if (std::setlocale(LC_NUMERIC, name)) {
            active_ = true;
            return;
        }
}

NumericLocaleScope::~NumericLocaleScope()
{
    if (active_)
        std::setlocale(LC_NUMERIC, previous_.c_str());
}

} // namespace kiostra::test
