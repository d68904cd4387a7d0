/*
 * Asks for the serial port and rate, sets the port up, and goes on once the meter has identified
 * itself and reports pH mode. The port name and rate stay in the run state for the measurement
 * loop. Esc or a failed link leaves by the exception EndProgram throws, so a normal return means
 * the meter answered.
 */
#include <string>

#include "data/number_text.h"
#include "entry/field_editor.h"
#include "entry/keyboard_layer.h"
#include "pc/cp437.h"
#include "sequence/program.h"
#include "serial/meter_dialogue.h"
#include "serial/port_driver.h"

namespace vrz {

namespace {
constexpr uint8_t kEsc = 27;

[[noreturn]] void EndWithLinkFailure(Console& console) {
  console.Write("Problème de liaison pH-mètre/ordinateur"_cp437);
  console.WriteLineEnd();
  console.Write("     Consulter le fichier LISEZMOI");
  EndProgram(console);
}
}  // namespace

void RunLinkSetup(Console& console, KeyboardData& keyboard, UartBus& serial,
                  PortDescriptions* ports, RunState& run) {
  console.MoveCursor(6, 10);
  console.Write("Indiquer le n° du port série sur lequel est branché le pH-mètre"_cp437);
  console.MoveCursor(6, 11);
  console.SetTextColour(9);
  console.Write("1 ou 2 ");
  console.MoveCursor(14, 11);
  // Drops keys typed ahead, so that they cannot answer the port question.
  FlushKeyboard(console);
  uint8_t portKey = 0;
  do {
    portKey = console.ReadKey();  // each byte of an extended key by itself
  } while (portKey != '1' && portKey != '2' && portKey != kEsc);
  console.SetTextColour(15);

  // Asks again until the rate is 2400 or 9600; both fit the int16_t that holds it.
  for (;;) {
    console.MoveCursor(6, 12);
    console.Write("Indiquer la vitesse de transfert en bauds :");
    EditField(console, keyboard, 'N', "9600", 12, 50, 4, 0);
    run.BaudRate = static_cast<int16_t>(ParseInteger(FieldText).value);
    if (run.BaudRate == 2400 || run.BaudRate == 9600) break;
  }
  // Esc at the port question takes effect here, after the rate. Past this line portKey is '1' or
  // '2', which the choice of name relies on.
  if (portKey == kEsc) EndProgram(console);

  const std::string portName = portKey == '1' ? "COM1" : "COM2";
  InitPort(serial, portName, run.BaudRate, 8, 1, 'n');
  console.MoveCursor(6, 13);
  console.Write("Le port COM");
  console.WriteChar(portKey);
  console.Write(" est initialisé à "_cp437);
  console.Write(FormatInteger(run.BaudRate, 0));
  console.Write(" bauds ...");
  ClearReceiver(serial, portName);
  run.PortName = portName;

  // Checked before the meter is asked, so a port with a known problem ends the program without
  // waiting for a reply.
  const std::string problem = PortProblem(ports, portName);
  if (!problem.empty()) {
    console.WriteLineEnd();
    console.Write(problem);
    console.WriteLineEnd();
    console.SetTextColour(14);
    EndWithLinkFailure(console);
  }
  const bool replied = Exchange(serial, portName, kIdentifyCommand, kIdentifyTimeoutMs);
  console.Write(MeterReply);
  console.WriteLineEnd();
  // The identity may stand anywhere in the reply; a reply without it counts as a failure even when
  // Exchange succeeded.
  const bool identified = MeterReply.find(kMeterIdentity) != std::string::npos;
  if (!identified) {
    // Which device was asked, and what it said: a cable fault is told from
    // the wrong adapter.
    const std::string asked = IdentificationFailureText(ports, portName, replied, MeterReply);
    if (!asked.empty()) {
      console.Write(asked);
      console.WriteLineEnd();
    }
  }
  console.SetTextColour(14);
  if (!identified) EndWithLinkFailure(console);
  console.Write("Liaison pH-mètre/ordinateur valide"_cp437);

  console.MoveCursor(6, 19);
  console.SetTextColour(19);
  console.Write("Etalonner, passer en Mesure pH");
  console.SetTextColour(14);
  console.MoveCursor(6, 22);
  console.Write("puis appuyer sur une touche");
  console.ReadKey();

  // Here the whole reply must match, so measuring does not begin while the meter reports another
  // mode.
  do {
    Exchange(serial, portName, kModeQueryCommand);
  } while (MeterReply != kPhModeReply);
  console.SetTextColour(15);
}

}  // namespace vrz
