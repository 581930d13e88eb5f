#include "session.h"

#include "hex_bytes.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace usbdev {
namespace {

bool isBlockTransfer(uint8_t op) { return op == 0x28 || op == 0x2A; }

}  // namespace

std::string describeCycle(const Cbw& cbw, const std::vector<uint8_t>& dataOut, const Outcome& o, uint32_t residue)
{
    std::string s = "tag=" + std::to_string(cbw.tag) + " cdb=" + kvhex::bytes(cbw.cdb.data(), cbw.cdbLength) +
                    " dir=" + (cbw.dataLength == 0 ? "none" : cbw.dataIn ? "in" : "out") +
                    " len=" + std::to_string(cbw.dataLength);
    const bool bulk = isBlockTransfer(cbw.cdb[0]);
    if (!dataOut.empty())
        s += " out=" + (bulk ? std::to_string(dataOut.size()) + "bytes" : kvhex::bytes(dataOut.data(), dataOut.size()));
    if (!o.dataIn.empty() && !o.stall)
        s += " in=" + (bulk ? std::to_string(o.dataIn.size()) + "bytes" : kvhex::bytes(o.dataIn.data(), o.dataIn.size()));
    s += " status=" + std::to_string(int(o.status)) + " residue=" + std::to_string(residue);
    if (!o.note.empty())
        s += " note=\"" + o.note + "\"";
    return s;
}

Session::Session(BulkPipe& pipe, ScsiDisk& disk, const std::atomic<unsigned>& resets)
    : m_pipe(pipe), m_disk(disk), m_resets(resets)
{
    sleepMs = [](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
}

void Session::log(const std::string& line)
{
    if (onLog)
        onLog(line);
}

Session::ReadResult Session::readAll(uint8_t* buffer, size_t size, unsigned resetsAtStart)
{
    size_t done = 0;
    while (done < size) {
        const long n = m_pipe.readOut(buffer + done, size - done);
        if (n < 0)
            return ReadResult::Lost;
        if (n == 0)
            continue;
        if (m_resets.load() != resetsAtStart) {
            // The host reset the device while it waited for data: what came
            // after the reset is the next command wrapper, not data.
            m_nextPacket.assign(buffer + done, buffer + done + n);
            return ReadResult::Reset;
        }
        done += size_t(n);
    }
    return ReadResult::Done;
}

bool Session::sendStage(const std::vector<uint8_t>& data, uint64_t total)
{
    // `data`, then zeros up to `total`, in pieces: every piece but the last is
    // a whole number of packets, so the host sees one transfer.
    std::vector<uint8_t> piece;
    for (uint64_t at = 0; at < total;) {
        const size_t n = size_t(std::min<uint64_t>(kStagePiece, total - at));
        piece.assign(n, 0);
        if (at < data.size())
            std::copy(data.begin() + long(at), data.begin() + long(std::min<uint64_t>(data.size(), at + n)),
                      piece.begin());
        if (m_pipe.writeIn(piece.data(), piece.size()) < 0)
            return false;
        at += n;
    }
    return true;
}

bool Session::serveOne()
{
    // Read a whole packet: a wrapper is a short packet of its own.
    uint8_t packet[512];
    long n = 0;
    if (!m_nextPacket.empty()) {
        n = long(std::min(m_nextPacket.size(), sizeof packet));
        std::copy(m_nextPacket.begin(), m_nextPacket.begin() + n, packet);
        m_nextPacket.clear();
    } else {
        n = m_pipe.readOut(packet, sizeof packet);
    }
    if (n < 0)
        return false;
    Cbw cbw;
    if (!parseCbw(packet, size_t(n), &cbw)) {
        // Not a valid wrapper: halt and wait for the host's reset recovery.
        log("invalid command wrapper of " + std::to_string(n) + " bytes");
        m_pipe.haltIn();
        return true;
    }
    const unsigned resetsAtStart = m_resets.load();

    std::vector<uint8_t> dataOut;
    if (!cbw.dataIn && cbw.dataLength > 0) {
        if (cbw.dataLength > kMaxDataOut) {
            // More than the device takes: refuse the data stage.
            m_pipe.haltOut();
            Outcome refused;
            refused.status = CswStatus::PhaseError;
            refused.note = "data-out over " + std::to_string(kMaxDataOut) + " bytes refused";
            log(describeCycle(cbw, dataOut, refused, cbw.dataLength));
            const auto csw = makeCsw(cbw.tag, cbw.dataLength, CswStatus::PhaseError);
            return m_pipe.writeIn(csw.data(), csw.size()) >= 0;
        }
        dataOut.resize(cbw.dataLength);
        switch (readAll(dataOut.data(), dataOut.size(), resetsAtStart)) {
        case ReadResult::Lost:
            return false;
        case ReadResult::Reset:
            log(describeCycle(cbw, {}, Outcome{}, cbw.dataLength) + " dropped=\"reset during the data-out\"");
            return true;
        case ReadResult::Done:
            break;
        }
    }

    Outcome o = m_disk.execute(cbw, dataOut);
    if (onStateChanged)
        onStateChanged();

    if (o.delayMs > 0) {
        for (uint32_t waited = 0; waited < o.delayMs && m_resets.load() == resetsAtStart; waited += 50)
            sleepMs(std::min<uint32_t>(50, o.delayMs - waited));
        if (m_resets.load() != resetsAtStart) {
            log(describeCycle(cbw, dataOut, o, cbw.dataLength) + " dropped=\"reset before the answer\"");
            return true;
        }
    }

    uint32_t residue = 0;
    if (cbw.dataIn && cbw.dataLength > 0) {
        if (o.stall) {
            m_pipe.haltIn();
            residue = cbw.dataLength;
        } else {
            // What the command had, with the shortfall in the residue; zeros
            // fill the rest of the host's length unless the shortfall is too
            // big to pad or the command is a phase error: then a halt ends
            // the stage.
            residue = cbw.dataLength - uint32_t(o.dataIn.size());
            const bool halt = residue > 0 && (residue > kMaxPadding || o.status == CswStatus::PhaseError);
            if (!sendStage(o.dataIn, halt ? o.dataIn.size() : cbw.dataLength))
                return false;
            if (halt)
                m_pipe.haltIn();
        }
    } else if (cbw.dataLength > 0) {
        residue = cbw.dataLength - std::min(cbw.dataLength, o.dataOutTaken);
    }
    log(describeCycle(cbw, dataOut, o, residue));

    const auto csw = makeCsw(cbw.tag, residue, o.status);
    if (m_pipe.writeIn(csw.data(), csw.size()) < 0)
        return false;
    if (o.unplugAfter && onUnplug)
        onUnplug();
    return true;
}

}  // namespace usbdev
