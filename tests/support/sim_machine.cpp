#include "sim_machine.h"

#include "VendorCdb.h"

namespace kvtest {

using sim::Call;

std::string openedLetters(const sim::StorageStack& stack)
{
    std::string s;
    for (const Call& c : stack.callsOf(Call::Kind::CreateFile))
        s += c.path.size() == 6 ? c.path[4] : '?';
    return s;
}

std::string closedLetters(const sim::StorageStack& stack)
{
    std::string s;
    for (const Call& c : stack.callsOf(Call::Kind::CloseHandle))
        s += c.letter ? c.letter : '?';
    return s;
}

bool wasOpened(const sim::StorageStack& stack, char letter)
{
    for (const Call& c : stack.callsOf(Call::Kind::CreateFile))
        if (c.letter == letter && c.result != 0)
            return true;
    return false;
}

bool wasClosed(const sim::StorageStack& stack, char letter)
{
    for (const Call& c : stack.callsOf(Call::Kind::CloseHandle))
        if (c.letter == letter)
            return true;
    return false;
}

std::vector<Call> managementCalls(const sim::StorageStack& stack)
{
    std::vector<Call> out;
    for (const Call& c : stack.vendorCalls())
        if (c.request.cdb[3] == vendor::kOpManagement)
            out.push_back(c);
    return out;
}

std::vector<Call> managementCalls(const sim::StorageStack& stack, int subOperation)
{
    std::vector<Call> out;
    for (const Call& c : managementCalls(stack))
        if (c.request.cdb[4] == subOperation)
            out.push_back(c);
    return out;
}

std::vector<int> subOperations(const sim::StorageStack& stack)
{
    std::vector<int> out;
    for (const Call& c : managementCalls(stack))
        out.push_back(c.request.cdb[4]);
    return out;
}

}  // namespace kvtest
