/*
 * Checks the command and reply exchange with the meter on a recording UART, so that no real port
 * is needed. The exchange tests put the bytes to receive in `incoming`, call Exchange, then look
 * at the shared MeterReply and at what the UART recorded as sent. MeterReply lives outside the
 * fixture, so a test that expects it emptied first fills it with "old". The other tests check
 * texts made from a reply or from a PortDescriptions, without going through the line.
 */
#include "serial/meter_dialogue.h"

#include <gtest/gtest.h>

#include "support/recording_uart.h"

namespace vrz {
namespace {

using testing::RecordingUart;

// gtest builds a new fixture for each test, so each begins with a fresh UART. `uart` points at the
// same object as `bus`: the code under test gets one, the scripts and checks go through the other.
class MeterDialogueTest : public ::testing::Test {
 protected:
  RecordingUart bus;
  RecordingUart* uart = &bus;
};

TEST_F(MeterDialogueTest, CommandsGoOutByteForByte) {
  // The bytes are spelled out here so that a changed constant cannot change both sides of the
  // comparison. The last row is the "?RD pH\r" that a later test expects.
  const std::pair<std::string_view, std::string> commands[] = {
      {kIdentifyCommand, "\x3F\x54\x59\x0D"},
      {kModeQueryCommand, "\x3F\x53\x54\x0D"},
      {kReadingCommand, "\x3F\x52\x44\x20\x70\x48\x0D"},
  };
  for (const auto& [command, bytes] : commands) {
    uart->sent.clear();
    // Exchange returns true only once a CR has come, so each pass needs a reply waiting.
    uart->incoming = "=\r";
    ASSERT_TRUE(Exchange(bus, "COM1", command));
    EXPECT_EQ(uart->sent, bytes);
  }
  uart->sent.clear();
  SendText(bus, "COM1", "");
  EXPECT_TRUE(uart->sent.empty());
}

TEST_F(MeterDialogueTest, IdentificationAndModeReplies) {
  struct Case {
    std::string reply;
    bool identified;
    bool phMode;
  };
  // The identity may stand anywhere in the reply but its case and spacing count, while the mode
  // reply must match as a whole: one trailing space in "=ST pH " is enough to refuse it.
  const Case cases[] = {
      {"PHM210", true, false},          {"=TY PHM210 V2", true, false},
      {"TACUSSEL PHM210", true, false}, {"phm210", false, false},
      {"PHM 210", false, false},        {"", false, false},
      {"=ST pH", false, true},          {"=ST pH ", false, false},
      {"\n=ST pH", false, false},       {"=st pH", false, false},
      {"=ST PH", false, false},         {" =ST pH", false, false},
  };
  for (const Case& c : cases) {
    uart->incoming = c.reply + "\r";
    ASSERT_TRUE(Exchange(bus, "COM2", kIdentifyCommand));
    EXPECT_EQ(MeterReply, c.reply);
    EXPECT_EQ(MeterReply.find(kMeterIdentity) != std::string::npos, c.identified) << c.reply;
    EXPECT_EQ(MeterReply == kPhModeReply, c.phMode) << c.reply;
  }
}

TEST_F(MeterDialogueTest, ReadingTextCutsFourAndThree) {
  // Four characters go from the front and three from the back: "=RD 7.00 pH" has 11, so the 4 in
  // the middle remain. Seven characters or fewer leave an empty text, and "12345678" leaves just
  // its fifth.
  const std::pair<std::string, std::string> cases[] = {
      {"=RD 7.00 pH", "7.00"}, {"=RD  7.00 pH", " 7.00"}, {"=RD 12.52 pH", "12.52"},
      {"=RD 7 pH", "7"},       {"=RD 7pH", ""},           {"1234567", ""},
      {"", ""},                {"=RD", ""},               {"12345678", "5"},
  };
  for (const auto& [reply, text] : cases) EXPECT_EQ(ReadingText(reply), text) << reply;
}

TEST_F(MeterDialogueTest, ReplyLinesKeepEveryByteButTheCrAndAtMost255) {
  struct Case {
    std::string wire;
    std::string reply;
  };
  // The row with a NUL gives its length, 5, because a string built from the bare literal would end
  // at the NUL.
  const Case cases[] = {
      {"\r", ""},
      {"\n=RD 7.02 pH\r", "\n=RD 7.02 pH"},
      {std::string("a\0b\x1B\xFF", 5) + "\r", std::string("a\0b\x1B\xFF", 5)},
      {std::string(300, 'x') + "\r", std::string(255, 'x')},
  };
  for (const Case& c : cases) {
    uart->incoming = c.wire;
    ASSERT_TRUE(Exchange(bus, "COM1", kReadingCommand));
    EXPECT_EQ(MeterReply, c.reply);
    // Were the last 45 of the 300 bytes left in the receiver, they would open the next reply.
    EXPECT_TRUE(uart->incoming.empty()) << "the bytes beyond 255 are received up to the CR";
  }
}

TEST_F(MeterDialogueTest, AByteAfterTheCrStartsTheNextReply) {
  // Receiving stops at the CR, so the LF of a CR LF pair is not skipped. It heads the second
  // reply, which then no longer equals the plain mode reply.
  uart->incoming = "=ST pH\r\n=ST pH\r";
  ASSERT_TRUE(Exchange(bus, "COM1", kModeQueryCommand));
  EXPECT_EQ(MeterReply, "=ST pH");
  ASSERT_TRUE(Exchange(bus, "COM1", kModeQueryCommand));
  EXPECT_EQ(MeterReply, "\n=ST pH");
}

TEST_F(MeterDialogueTest, TimeOutLeavesAnEmptyReply) {
  MeterReply = "old";
  uart->incoming = "PHM2";  // the CR never comes
  // Both the old reply and the four bytes that did come are dropped, so a caller cannot take
  // "PHM2" for an answer.
  EXPECT_FALSE(Exchange(bus, "COM1", kIdentifyCommand, kIdentifyTimeoutMs));
  EXPECT_EQ(MeterReply, "");
}

// The line is lost in the middle of a reply and comes back (MSR: DSR
// changed, up again): what came before the loss and what the receiver still
// holds are dropped, and the command goes out again.
TEST_F(MeterDialogueTest, AReplyCutByALostLineIsBegunAnew) {
  uart->incoming = "=RD 7.";
  // Two waits play the loss: the first sets the DSR and DCD change bits, the next brings the whole
  // reply.
  uart->onWait = [this] {
    uart->modemDeltas = uart::kDeltaDsr | uart::kDeltaDcd;
    uart->onWait = [this] {
      uart->incoming = "=RD 8.25 pH\r";
      uart->onWait = nullptr;
    };
  };
  ASSERT_TRUE(Exchange(bus, "COM1", kReadingCommand));
  EXPECT_EQ(MeterReply, "=RD 8.25 pH");
  EXPECT_EQ(uart->sent, "?RD pH\r?RD pH\r");
}

TEST_F(MeterDialogueTest, ALineChangeBeforeTheCommandSendsItOnce) {
  uart->modemDeltas = uart::kDeltaDsr;  // lost and back while nobody asked
  uart->incoming = "=ST pH\r";
  ASSERT_TRUE(Exchange(bus, "COM1", kModeQueryCommand));
  EXPECT_EQ(MeterReply, "=ST pH");
  // A change bit left from before the command does not count as a loss during the reply, so there
  // is no second sending.
  EXPECT_EQ(uart->sent, "?ST\r");
}

TEST_F(MeterDialogueTest, ANameThatSelectsNothingReceivesNoLine) {
  MeterReply = "old";
  std::string line = "old";
  // The line is emptied even though no port is selected, so the caller is not left with the former
  // text.
  EXPECT_FALSE(ReceiveLine(bus, "COM3", line));
  EXPECT_EQ(line, "");
  EXPECT_FALSE(Exchange(bus, "COM0", kReadingCommand));
  EXPECT_EQ(MeterReply, "");
  EXPECT_TRUE(uart->accesses.empty());
}

// Answers for COM1's base alone, with whatever the test has put in the two fields at the time of
// the call. Any other base gets an empty string, which stands for no problem or no name.
class FixedDescriptions : public PortDescriptions {
 public:
  std::string problem;
  std::string name;  // of COM1's device
  std::string OpenProblem(uint16_t base) override {
    return base == uart::kCom1Base ? problem : std::string();
  }
  std::string DeviceName(uint16_t base) override {
    return base == uart::kCom1Base ? name : std::string();
  }
};

TEST_F(MeterDialogueTest, PortProblemComesFromThePortDescriptions) {
  FixedDescriptions descriptions;
  EXPECT_EQ(PortProblem(&descriptions, "COM1"), "");
  descriptions.problem = "Impossible d'ouvrir /dev/ttyS0";
  EXPECT_EQ(PortProblem(&descriptions, "COM1"), descriptions.problem);
  // A name that selects no port and a null pointer give the same empty text as a port without a
  // problem.
  EXPECT_EQ(PortProblem(&descriptions, "COM3"), "");
  EXPECT_EQ(PortProblem(nullptr, "COM1"), "");
}

// The line after a failed identification: the device named as the user
// knows it, what came back, on one row with its last column free.
TEST_F(MeterDialogueTest, IdentificationFailureNamesTheDeviceAndWhatCameBack) {
  const std::string byId = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A9XYZ123-if00-port0";
  // A name that begins with "le " contracts with the "de" before it: the expected line reads "du
  // pH-m\x8Atre".
  const std::string simulated = "le pH-m\x8Atre simul\x82";
  const std::string expected = " (le pH-m\x8Atre doit r\x82pondre PHM210)";
  struct Case {
    const char* what;
    std::string name;
    bool replied;
    std::string reply;
    std::string line;
  };
  // The limit is 79 columns. With a reply, the fixed text takes 51 and leaves 28 for name and
  // reply together. "/dev/ttyUSB0" uses 12, so a long reply gets 16: 13 characters and "...". When
  // both are long each gets 14, dots included. A name loses its front, a reply its end.
  const Case cases[] = {
      {"nothing in 3 s", "/dev/ttyUSB0", false, "", "Aucune r\x82ponse de /dev/ttyUSB0 en 3 s"},
      {"a wrong reply", "/dev/ttyUSB0", true, "XYZ",
       "R\x82ponse de /dev/ttyUSB0 : \"XYZ\"" + expected},
      {"an empty reply is a reply", "/dev/ttyACM0", true, "",
       "R\x82ponse de /dev/ttyACM0 : \"\"" + expected},
      {"the simulated meter", simulated, false, "",
       "Aucune r\x82ponse du pH-m\x8Atre simul\x82 en 3 s"},
      {"a long path cut from its front", byId, false, "",
       "Aucune r\x82ponse de .../by-id/usb-FTDI_FT232R_USB_UART_A9XYZ123-if00-port0 en 3 s"},
      {"a long path beside a short reply", byId, true, "=TY X",
       "R\x82ponse de ..._A9XYZ123-if00-port0 : \"=TY X\"" + expected},
      {"a short path beside a long reply", "/dev/ttyUSB0", true, std::string(60, 'x'),
       "R\x82ponse de /dev/ttyUSB0 : \"" + std::string(13, 'x') + "...\"" + expected},
      {"both long: half each", byId, true, std::string(60, 'x'),
       "R\x82ponse de ...-if00-port0 : \"" + std::string(11, 'x') + "...\"" + expected},
      {"control bytes shown as ?", "/dev/ttyUSB0", true, "\nPH\x07",
       "R\x82ponse de /dev/ttyUSB0 : \"?PH?\"" + expected},
  };
  FixedDescriptions descriptions;
  for (const Case& c : cases) {
    descriptions.name = c.name;
    const std::string line = IdentificationFailureText(&descriptions, "COM1", c.replied, c.reply);
    EXPECT_EQ(line, c.line) << c.what;
    // Each accented letter is one byte here, so size() counts screen columns.
    EXPECT_LE(line.size(), 79u) << c.what;
  }
  descriptions.name = "/dev/ttyUSB0";
  // FixedDescriptions names COM1's device alone; without a name there is no line to show.
  EXPECT_EQ(IdentificationFailureText(&descriptions, "COM2", false, ""), "") << "no name";
  EXPECT_EQ(IdentificationFailureText(&descriptions, "COM3", false, ""), "");
  EXPECT_EQ(IdentificationFailureText(nullptr, "COM1", false, ""), "");
}

}  // namespace
}  // namespace vrz
