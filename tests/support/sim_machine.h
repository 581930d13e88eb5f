// The simulated storage stack as the tests look at it: a machine installed
// behind the platform calls, and what its call log tells.
#pragma once

#include "storage_stack.h"

#include <string>
#include <vector>

namespace kvtest {

// The letters CreateFile was asked to open, in order ("DEG" ...).
std::string openedLetters(const sim::StorageStack& stack);
// The letters whose handles were closed, in order ('?' for an unknown handle).
std::string closedLetters(const sim::StorageStack& stack);
// True when a handle of `letter`'s drive was opened (closed) since the log
// was last cleared.
bool wasOpened(const sim::StorageStack& stack, char letter);
bool wasClosed(const sim::StorageStack& stack, char letter);

// The management commands that reached recorders, in order; with a
// sub-operation, only those.
std::vector<sim::Call> managementCalls(const sim::StorageStack& stack);
std::vector<sim::Call> managementCalls(const sim::StorageStack& stack, int subOperation);
// The sub-operations (block byte 4) of the management commands, in order.
std::vector<int> subOperations(const sim::StorageStack& stack);

// A simulated storage stack installed behind the platform calls for as long
// as the object lives; it starts with every drive absent.
class SimMachine {
public:
    SimMachine() { stack.install(); }
    ~SimMachine() { stack.uninstall(); }
    SimMachine(const SimMachine&) = delete;
    SimMachine& operator=(const SimMachine&) = delete;

    std::vector<sim::Call> callsOf(sim::Call::Kind kind) const { return stack.callsOf(kind); }
    // The DeviceIoControl calls recorded since the last clearLog().
    std::vector<sim::Call> ioctls() const { return callsOf(sim::Call::Kind::DeviceIoControl); }
    std::string openedLetters() const { return kvtest::openedLetters(stack); }
    std::vector<sim::Call> management() const { return managementCalls(stack); }
    std::vector<int> subOperations() const { return kvtest::subOperations(stack); }

    sim::StorageStack stack;
};

}  // namespace kvtest
