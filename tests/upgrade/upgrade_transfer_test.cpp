#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "hid/hid_protocol.h"
#include "hid/link_state.h"
#include "upgrade/image_format.h"
#include "upgrade/stored_image.h"
#include "upgrade/upgrade_state.h"
#include "upgrade/upgrade_transfer.h"

namespace {

using Kind = UpgradeTransfer::Report::Kind;
using Verdict = UpgradeTransfer::Verdict;

// Two whole blocks and a short one, so that the last block's length and the
// close's offset are the image's own.
constexpr uint32_t SIZE = 2 * FW_BLOCK_SIZE + 8;

class UpgradeTransferTest : public testing::Test {
protected:
    void SetUp() override {
        for (size_t i = 0; i < image_.bytes.size(); ++i) image_.bytes[i] = static_cast<uint8_t>(i * 7);
        g_image = &image_;
        g_imageSize = SIZE;
        transfer_.Start();
    }
    void TearDown() override { transfer_.Stop(); }

    static std::array<uint8_t, REPORT_SIZE> Answer(uint8_t code, uint32_t sum = 0) {
        std::array<uint8_t, REPORT_SIZE> answer{};
        answer[REPORT_CODE] = code;
        for (size_t i = 0; i < 4; ++i) answer[REPORT_PAYLOAD + i] = static_cast<uint8_t>(sum >> (8 * i));
        return answer;
    }

    StoredImage image_{};
    UpgradeTransfer transfer_;
};

TEST_F(UpgradeTransferTest, BlocksThenTheCloseThenTheRestartOnlyAfterTheRightSum) {
    const uint32_t sum = ImageChecksum(image_.bytes.data(), SIZE);
    EXPECT_EQ(g_imageChecksum.load(), sum);
    // Nothing of the image has gone: an answer is not the transfer's.
    EXPECT_EQ(transfer_.Judge(Answer(0x55).data()), Verdict::Accepted);

    for (const auto& [offset, sent] : {std::pair{0u, FW_BLOCK_SIZE}, {FW_BLOCK_SIZE, 2 * FW_BLOCK_SIZE}, {2 * FW_BLOCK_SIZE, SIZE}}) {
        const UpgradeTransfer::Report report = transfer_.NextReport();
        EXPECT_EQ(report.kind, Kind::Block);
        EXPECT_EQ(report.offset, offset);
        EXPECT_EQ(report.sent, sent);
        EXPECT_EQ(g_outReport[REPORT_CODE], CMD_FIRMWARE);
        EXPECT_EQ(g_outReport[REPORT_PL], PL_MIN + (sent - offset));
        EXPECT_EQ(g_outReport[REPORT_PAYLOAD], image_.bytes[offset]);
        EXPECT_EQ(transfer_.Judge(Answer(CMD_FIRMWARE).data()), Verdict::Accepted);
    }

    EXPECT_EQ(transfer_.NextReport().kind, Kind::Close);
    EXPECT_EQ(g_outReport[REPORT_PL], PL_MIN);
    EXPECT_EQ(g_outReport[REPORT_OFFSET], SIZE);
    EXPECT_EQ(transfer_.Judge(Answer(CMD_FIRMWARE, sum + 1).data()), Verdict::ChecksumWrong);
    EXPECT_EQ(transfer_.Judge(Answer(CMD_FIRMWARE, sum).data()), Verdict::Accepted);

    EXPECT_EQ(transfer_.NextReport().kind, Kind::Restart);
    EXPECT_EQ(g_outReport[REPORT_CODE], CMD_FIRMWARE_CLOSE);
    EXPECT_EQ(g_image.load(), nullptr);
    EXPECT_EQ(g_imageSize.load(), 0u);
    // The restart's answer, if any, is not judged, and nothing follows it.
    EXPECT_EQ(transfer_.Judge(Answer(0x55).data()), Verdict::Accepted);
    EXPECT_EQ(transfer_.NextReport().kind, Kind::None);
}

TEST_F(UpgradeTransferTest, AnotherCommandAnsweringABlockOrTheCloseIsARefusal) {
    transfer_.NextReport();
    EXPECT_EQ(transfer_.Judge(Answer(0x55).data()), Verdict::Refused);
    while (transfer_.NextReport().kind == Kind::Block) {
    }
    EXPECT_EQ(transfer_.phase(), UpgradeTransfer::Phase::Closing);
    EXPECT_EQ(transfer_.Judge(Answer(0x55, g_imageChecksum.load()).data()), Verdict::Refused);
    // Stopped, nothing more goes.
    transfer_.Stop();
    EXPECT_EQ(transfer_.NextReport().kind, Kind::None);
    EXPECT_EQ(transfer_.phase(), UpgradeTransfer::Phase::NotStarted);
}

// A report written again may be answered once for each copy, and nothing in
// an answer says which report it answers: the next report waits for every
// copy's answer (those dropped before a write count), and a wrong sum after
// any report went twice is judged only once no right one follows it.
TEST_F(UpgradeTransferTest, AReportWrittenAgainWaitsForEveryCopysAnswer) {
    const uint32_t sum = ImageChecksum(image_.bytes.data(), SIZE);
    const auto judge = [&](uint32_t answerSum = 0) { return transfer_.Judge(Answer(CMD_FIRMWARE, answerSum).data()); };
    transfer_.NextReport();
    transfer_.Resent();
    EXPECT_EQ(judge(), Verdict::AwaitAnother);
    EXPECT_EQ(judge(), Verdict::Accepted);

    transfer_.NextReport();
    transfer_.Resent();
    transfer_.Dropped(1);  // the first copy's answer came before the second was written
    EXPECT_EQ(judge(), Verdict::Accepted);

    transfer_.NextReport();
    transfer_.Resent();
    EXPECT_EQ(judge(), Verdict::AwaitAnother);
    EXPECT_EQ(transfer_.Quiet(), Verdict::Accepted);  // the second copy's answer never came

    EXPECT_EQ(transfer_.NextReport().kind, Kind::Close);
    EXPECT_EQ(judge(0), Verdict::AwaitAnother);        // the last block's, behind its time
    EXPECT_EQ(judge(sum + 1), Verdict::AwaitAnother);  // nor this one
    EXPECT_EQ(judge(sum), Verdict::Accepted);
    EXPECT_EQ(transfer_.NextReport().kind, Kind::Restart);
}

TEST_F(UpgradeTransferTest, AWrongSumStandsWhenNoReportWentTwiceOrNoRightOneFollows) {
    for (const bool resent : {false, true}) {
        SCOPED_TRACE(resent);
        transfer_.Start();
        while (transfer_.NextReport().kind == Kind::Block) {
            if (resent) transfer_.Resent();
            transfer_.Judge(Answer(CMD_FIRMWARE).data());
            transfer_.Judge(Answer(CMD_FIRMWARE).data());
        }
        const Verdict verdict = transfer_.Judge(Answer(CMD_FIRMWARE, 1).data());
        if (resent) {
            EXPECT_EQ(verdict, Verdict::AwaitAnother);
            EXPECT_EQ(transfer_.Quiet(), Verdict::ChecksumWrong);
        } else {
            EXPECT_EQ(verdict, Verdict::ChecksumWrong);
        }
    }
}

}  // namespace
