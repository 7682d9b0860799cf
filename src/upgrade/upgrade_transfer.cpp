#include "upgrade/upgrade_transfer.h"

#include <algorithm>

#include "hid/command_exchange.h"
#include "hid/hid_protocol.h"
#include "upgrade/image_format.h"
#include "upgrade/stored_image.h"
#include "upgrade/upgrade_state.h"

namespace {

uint32_t AnswerSum(const uint8_t* answer) {
    return static_cast<uint32_t>(answer[REPORT_PAYLOAD]) | static_cast<uint32_t>(answer[REPORT_PAYLOAD + 1]) << 8 |
           static_cast<uint32_t>(answer[REPORT_PAYLOAD + 2]) << 16 |
           static_cast<uint32_t>(answer[REPORT_PAYLOAD + 3]) << 24;
}

}  // namespace

void UpgradeTransfer::Start() {
    g_imageSent = 0;
    g_imageChecksum = ImageChecksum(g_image.load()->bytes.data(), g_imageSize);
    NewReport();
    copies_ = 0;
    resent_ = false;
    phase_.store(Phase::NotStarted, std::memory_order_release);
}

void UpgradeTransfer::NewReport() {
    copies_ = 1;
    answers_ = 0;
    judged_ = false;
    wrongSum_ = false;
}

void UpgradeTransfer::Resent() {
    ++copies_;
    resent_ = true;
}

void UpgradeTransfer::Dropped(int count) { answers_ += count; }

void UpgradeTransfer::Stop() {
    ResetUpgradeState();
    phase_.store(Phase::NotStarted, std::memory_order_release);
}

UpgradeTransfer::Report UpgradeTransfer::NextReport() {
    const uint32_t size = g_imageSize.load();
    // The dialog's thread may end the transfer between the two loads: without
    // an image there is nothing to send.
    const StoredImage* image = g_image.load();
    if (size == 0 || image == nullptr) return {};
    const uint32_t sent = g_imageSent.load();
    if (sent < size) {
        const uint32_t length = std::min(size - sent, FW_BLOCK_SIZE);
        BuildOutReport(CMD_FIRMWARE, static_cast<uint8_t>(PL_MIN + length), sent, image->bytes.data() + sent);
        NewReport();
        g_imageSent = sent + length;
        phase_.store(Phase::Blocks, std::memory_order_release);
        return {Report::Kind::Block, sent, sent + length, size};
    }
    switch (phase()) {
    case Phase::Blocks:
        // The last block was answered: close the image at its size.
        BuildOutReport(CMD_FIRMWARE, PL_MIN, sent, nullptr);
        NewReport();
        phase_.store(Phase::Closing, std::memory_order_release);
        return {Report::Kind::Close, sent, sent, size};
    case Phase::Closing:
        // The close was answered with the right sum: the logger restarts into
        // the new firmware and the transfer is over.
        BuildOutReport(CMD_FIRMWARE_CLOSE, PL_MIN, 0, nullptr);
        ResetUpgradeState();
        phase_.store(Phase::Restarting, std::memory_order_release);
        return {Report::Kind::Restart, 0, size, size};
    default: return {Report::Kind::Again, sent, sent, size};
    }
}

UpgradeTransfer::Verdict UpgradeTransfer::Judge(const uint8_t* answer) {
    const Phase last = phase();
    if (last != Phase::Blocks && last != Phase::Closing) return Verdict::Accepted;
    const bool allAnswered = ++answers_ >= copies_;
    const bool sumRight = last == Phase::Closing && answer[REPORT_CODE] == CMD_FIRMWARE &&
                          AnswerSum(answer) == g_imageChecksum.load();
    if (judged_.exchange(true)) {
        // A further answer to a report already judged: an answer to one of
        // its copies, or the close's own answer behind a late one.
        if (wrongSum_) {
            if (!sumRight) return Verdict::AwaitAnother;
            wrongSum_ = false;
            return Verdict::Accepted;
        }
        return allAnswered ? Verdict::Accepted : Verdict::AwaitAnother;
    }
    if (answer[REPORT_CODE] != CMD_FIRMWARE) return Verdict::Refused;
    // The restart is never sent after a wrong sum: the logger keeps its old
    // firmware. But where a report went twice, an answer to one of its
    // copies may have come only after the next report was written and been
    // taken for that one's, which leaves one answer behind the close's own:
    // the sum is judged once no other answer comes.
    if (last == Phase::Closing && !sumRight) {
        if (!resent_) return Verdict::ChecksumWrong;
        wrongSum_ = true;
        return Verdict::AwaitAnother;
    }
    return allAnswered ? Verdict::Accepted : Verdict::AwaitAnother;
}

UpgradeTransfer::Verdict UpgradeTransfer::Quiet() {
    if (wrongSum_.exchange(false)) return Verdict::ChecksumWrong;
    return Verdict::Accepted;
}
