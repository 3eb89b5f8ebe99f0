// CCountedPointer: the shared-ownership pointer of the event queues' elements. The standard one
// keeps every rule the system relies on: an object and a separately allocated count shared by all
// copies, changed atomically, so copies may be made and dropped on different threads; the object
// goes with the last copy; construction that cannot allocate the count deletes the object and
// throws; assigning a copy of the same count changes nothing; reset starts a new count.
#pragma once

#include <memory>

template <class T>
using CCountedPointer = std::shared_ptr<T>;
