// The stack's record of the platform calls, and its log lines.
#include "storage_stack.h"

#include "VendorCdb.h"
#include "hex_bytes.h"

#include <cstdio>

namespace sim {

std::vector<Call> StorageStack::log() const
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    return m_log;
}

void StorageStack::clearLog()
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    m_log.clear();
}

std::vector<Call> StorageStack::vendorCalls() const
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    std::vector<Call> out;
    for (const Call& c : m_log)
        if (c.kind == Call::Kind::DeviceIoControl && vendor::isVendorBlock(c.request.cdb.data()))
            out.push_back(c);
    return out;
}

std::vector<Call> StorageStack::callsOf(Call::Kind kind) const
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    std::vector<Call> out;
    for (const Call& c : m_log)
        if (c.kind == kind)
            out.push_back(c);
    return out;
}

void StorageStack::setObserver(Observer observer, void* context)
{
    std::lock_guard<RecursiveLock> lock(m_mutex);
    m_observer = observer;
    m_observerContext = context;
}

void StorageStack::record(Call&& call)
{
    m_log.push_back(std::move(call));
    if (m_observer)
        m_observer(m_log.back(), m_observerContext);
}

std::string formatCall(const Call& call)
{
    std::string s;
    char buf[160];
    const char letter = call.letter ? call.letter : '?';
    switch (call.kind) {
    case Call::Kind::CreateFile:
        s = "create " + (call.path.size() > 4 ? call.path.substr(4) : call.path) +
            (call.result ? " ok" : " fail");
        break;
    case Call::Kind::DeviceIoControl: {
        const DecodedRequest& q = call.request;
        std::snprintf(buf, sizeof buf, "ioctl %c: code=%08x in=%u out=%u dir=%s len=%u timeout=%u cdb=",
                      letter, static_cast<unsigned>(call.code), static_cast<unsigned>(call.inSize),
                      static_cast<unsigned>(call.outSize), q.dataIn == 1 ? "in" : "out",
                      static_cast<unsigned>(q.dataTransferLength), static_cast<unsigned>(q.timeOutValue));
        s = buf;
        s += kvhex::bytes(q.cdb.data(), q.cdb.size());
        if (!call.dataOut.empty()) {
            s += " data=";
            s += kvhex::bytes(call.dataOut.data(), call.dataOut.size());
        }
        s += call.result ? " result=1" : " result=0";
        // What a carried-out request came back with.
        if (call.result || !call.replySense.empty() || call.replyLength > 0) {
            std::snprintf(buf, sizeof buf, " scsi=%02x got=%u", call.replyStatus,
                          static_cast<unsigned>(call.replyLength));
            s += buf;
            if (!call.replySense.empty()) {
                s += " sense=";
                s += kvhex::bytes(call.replySense.data(), call.replySense.size());
            }
        }
        break;
    }
    case Call::Kind::CloseHandle:
        std::snprintf(buf, sizeof buf, "close %c: result=%u", letter, static_cast<unsigned>(call.result));
        s = buf;
        break;
    case Call::Kind::GetLastError:
        std::snprintf(buf, sizeof buf, "lasterror %u", static_cast<unsigned>(call.result));
        s = buf;
        break;
    }
    return s;
}

}  // namespace sim
