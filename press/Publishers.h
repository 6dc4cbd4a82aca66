#pragma once
// The publishers window below the screen: insert, rename and (privileged user only) soft
// delete of a publisher no note names.
#include "common/WindowContext.h"
#include "masters/MasterLogic.h"
#include "press/PressStore.h"

namespace kiostra::press {

using kiostra::Outcome;

std::vector<ListEntry> PublisherList(Database& db);
Outcome InsertPublisher(Database& db, int32_t storeCode, const std::string& description, Messages& messages);
// After its question.
Outcome ModifyPublisher(Database& db, int64_t aa, const std::string& description, Messages& messages);
// The right, the usage check, the question, then the delete (usage checked again inside it).
Outcome DeletePublisher(Database& db, const UserRights& rights, int64_t aa, Messages& messages);

} // namespace kiostra::press
