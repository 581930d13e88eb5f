// Management commands (operation 0xFE): log in, passwords, clock, police number,
// USB-disk mode. Every one is a data-in transfer whose byte 0 is a status byte.
#pragma once

#include "CommandOutcome.h"
#include "DeviceTime.h"
#include "UsbScsiCmd.h"

constexpr int kPasswordLength = 6;
constexpr int kPoliceNumberLength = 13;
// Read-back police number: 13 characters and a terminating zero.
constexpr int kPoliceNumberBufferSize = 14;

// Each command returns how it ended (CommandOutcome.h): Failed with the
// transfer's failure when a transfer failed, else Done or Refused by the
// status byte, as each says below.

// Done when the recorder accepted the six password bytes (any nonzero status),
// Refused on status 0.
CommandResult CmdLogin(UsbScsiCmd& device, const char* password);
// Done when the command was delivered; the status byte is not looked at.
CommandResult CmdSetPassword(UsbScsiCmd& device, const char* password);
// Done when the recorder took the time, Refused on status 0.
CommandResult CmdSetTime(UsbScsiCmd& device, const DeviceTime* time);
// Done on status 1, with `time` filled; Refused on any other status (the
// recorder has no valid time), `time` untouched.
CommandResult CmdGetTime(UsbScsiCmd& device, DeviceTime* time);
// Sends the 13 bytes as two parts; the second part only follows a first part
// that the recorder took. Done when both were taken, Refused on status 0 of
// either, Failed when either transfer failed.
CommandResult CmdSetID(UsbScsiCmd& device, const char* number);
// Reads the police number into 14 bytes (13 characters, then a zero), written
// only when both parts delivered. Done when both answered status 1, Refused
// with the status of the part that did not, Failed when a transfer failed.
CommandResult CmdGetID(UsbScsiCmd& device, char* out);
// Done when the command was delivered; the status byte is not looked at.
CommandResult CmdIntoUDiskMode(UsbScsiCmd& device);

// Upper-cases the bytes 'a'..'z' among exactly six bytes, in place.
char* UppercasePassword(char* password);
