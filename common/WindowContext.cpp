/*
 * Joins the program folder and the context's store file, first dropping one leading separator, so
 * "\0012.mdb" is looked up as "0012.mdb".
 */
#include "common/WindowContext.h"

#include "platform/Environment.h"

namespace kiostra {

std::string currentStorePath(const WindowContext& context)
{
    if (context.storeFile.empty())
        return {};
    std::string file = context.storeFile;
    if (file.front() == '\\' || file.front() == '/')
        file.erase(0, 1);
    return (env::programDir() / file).string();
}

} // namespace kiostra
