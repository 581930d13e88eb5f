#include "device_flows.h"

#include "device_clock.h"

#include <cstring>

LoginResult LoginWithPassword(UsbScsiCmd& device, PasswordText& password)
{
    UppercasePassword(password);
    // The dialog says the same for a refused password and a failed transfer.
    return CmdLogin(device, password).isDone() ? LoginResult::Accepted : LoginResult::Refused;
}

TimeSyncResult RunTimeSync(UsbScsiCmd& device)
{
    DeviceSession session(device);
    if (!device.Open())
        return TimeSyncResult::NoRecorder;
    // The second sent is read from the precise clock that was waited on: the
    // system timer's local time may still show the one before.
    UsbScsiCmd* devices[] = {&device};
    devclock::SetResult set;
    devclock::setClocks(devices, 1, true, &set);
    // A failed transfer is shown as the refusal is.
    return set.result.isDone() ? TimeSyncResult::Done : TimeSyncResult::Refused;
}

int RunIntoUDiskMode(UsbScsiCmd& device)
{
    DeviceSession session(device);
    if (!device.Open())
        return 0;
    return CmdIntoUDiskMode(device).isDone() ? 1 : 0;
}

ChangePasswordResult RunChangePassword(UsbScsiCmd& device, PasswordText& oldPassword,
                                       PasswordText& newPassword, PasswordText& newPasswordAgain)
{
    DeviceSession session(device);
    if (!device.Open())
        return ChangePasswordResult::NoRecorder;
    if (LoginWithPassword(device, oldPassword) != LoginResult::Accepted)
        return ChangePasswordResult::OldPasswordRefused;
    if (std::strncmp(newPassword, newPasswordAgain, kPasswordLength) != 0)
        return ChangePasswordResult::NewPasswordsDiffer;
    UppercasePassword(newPassword);
    if (!CmdSetPassword(device, newPassword).isDone())
        return ChangePasswordResult::SetFailed;
    return ChangePasswordResult::Done;
}

SetNumberResult RunSetNumber(UsbScsiCmd& device, const PoliceNumberText& number)
{
    DeviceSession session(device);
    if (!device.Open())
        return SetNumberResult::NoRecorder;
    // A failed transfer is shown as the refusal is.
    return CmdSetID(device, number).isDone() ? SetNumberResult::Done : SetNumberResult::Refused;
}
