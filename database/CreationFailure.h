#pragma once
// Why a new file (a new store, a new period's store) could not be made in the program folder, in
// the words both programs give: the number the store creation's message shows and the cause in
// Greek.
#include <string>
#include <system_error>

namespace kiostra {

struct CreationFailure {
    int number;
    std::string cause;
};

// A system error met while the program folder takes a new file.
CreationFailure creationFailure(const std::error_code& error);

// The same for a thrown one; a creation lock that cannot serve is told by what stands under its
// name and who may remove it.
CreationFailure creationFailure(const std::system_error& error);

} // namespace kiostra
