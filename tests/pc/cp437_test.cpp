// The program's texts, written in UTF-8, become the CP437 bytes the PC
// shows, exactly those the escapes spelled before; and the table the
// compile-time conversion shares with the run-time ones reads both ways.
// (That a character CP437 lacks stops the build is checked when the build is
// configured: cmake/cp437_literal_check.cmake.)
#include "pc/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace vrz {
namespace {

// Done while compiling, so the byte check holds before any test runs.
static_assert(std::string_view("sauvegardés"_cp437) == "sauvegard\x82s");
static_assert(U'░'_cp437 == '\xB0');

TEST(Cp437Literal, GivesTheBytesTheEscapesSpelled) {
  const struct {
    std::string_view converted;
    std::string_view bytes;
  } cases[] = {
      {"Problème de liaison pH-mètre/ordinateur"_cp437,
       "Probl\x8A" "me de liaison pH-m\x8Atre/ordinateur"},
      {"Indiquer le n° du port série sur lequel est branché le pH-mètre"_cp437,
       "Indiquer le n\xF8 du port s\x82rie sur lequel est branch\x82 le pH-m\x8Atre"},
      {" est initialisé à "_cp437, " est initialis\x82 \x85 "},
      {"volume de réactif ajouté"_cp437, "volume de r\x82" "actif ajout\x82"},
      {"Fichiers enregistrés : "_cp437, "Fichiers enregistr\x82s : "},
      // Capitals, the ligature and the letters of the upper half's edges.
      {"ÇÉÄÅæÆÿ"_cp437, "\x80\x90\x8E\x8F\x91\x92\x98"},
      // The pictures the program draws: the full block, the light shade, the
      // frames; the non-breaking space is the last byte.
      {"█████"_cp437, "\xDB\xDB\xDB\xDB\xDB"},
      {"░▒▓"_cp437, "\xB0\xB1\xB2"},
      {"╔═╗║╚╝┌─┐│└┘"_cp437, "\xC9\xCD\xBB\xBA\xC8\xBC\xDA\xC4\xBF\xB3\xC0\xD9"},
      {"\u00a0"_cp437, "\xFF"},
      // Control bytes stay themselves.
      {"\x1b[0m\r\n"_cp437, "\x1b[0m\r\n"},
      {""_cp437, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(std::string(c.converted), std::string(c.bytes)) << c.bytes;
  }
  EXPECT_EQ(U'°'_cp437, '\xF8');
  EXPECT_EQ(U'█'_cp437, '\xDB');
}

// The one table turned around: each byte of the upper half is the only one
// that shows its glyph, so a text gives back the bytes it was shown from;
// ASCII is itself; the pictures of the control bytes and of 0x7F are not
// taken back to those bytes, nor is a character the PC cannot show.
TEST(Cp437Literal, TheTableReadsBothWays) {
  for (int byte = 0x80; byte <= 0xFF; ++byte) {
    EXPECT_EQ(Cp437ByteOfText(kCp437ToUnicode[static_cast<size_t>(byte)]), byte) << byte;
  }
  for (int byte = 0; byte < 0x80; ++byte) {
    EXPECT_EQ(Cp437ByteOfText(static_cast<char32_t>(byte)), byte);
  }
  for (int byte = 0x01; byte < 0x20; ++byte) {
    EXPECT_EQ(Cp437ByteOfText(kCp437ToUnicode[static_cast<size_t>(byte)]), -1) << byte;
  }
  EXPECT_EQ(Cp437ByteOfText(kCp437ToUnicode[0x7F]), -1);
  for (char32_t missing : {U'€', U'œ', U'Œ', U'È', U'õ', U'—', U'“', U'\U0001F600'}) {
    EXPECT_EQ(Cp437ByteOfText(missing), -1) << static_cast<uint32_t>(missing);
  }
}

// A text typed or read at run time goes through the same table.
TEST(Cp437Literal, AgreesWithTheRunTimeConversion) {
  EXPECT_EQ(Cp437FromUtf8("Réponse illisible du pH-mètre : ░"),
            std::string("Réponse illisible du pH-mètre : ░"_cp437));
  std::string glyphs;
  for (int byte = 0x80; byte <= 0xFF; ++byte) AppendCp437AsUtf8(glyphs, static_cast<uint8_t>(byte));
  std::string upperHalf;
  for (int byte = 0x80; byte <= 0xFF; ++byte) upperHalf.push_back(static_cast<char>(byte));
  EXPECT_EQ(Cp437FromUtf8(glyphs), upperHalf);
}

}  // namespace
}  // namespace vrz
