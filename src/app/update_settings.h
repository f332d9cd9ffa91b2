#pragma once

#include <QString>

// Where the update check asks and reports, and what it opens; kept in the per-user state
// file beside the computer identifier and the installation marker. A key that is missing
// there takes the default, and an empty update address means no check at all.
struct TUpdateSettings {
    QString UpdateAddress;
    QString ReportAddress; // empty: no installation report
    QString DownloadPage;
    QString QueryParameter;
};

// Keys of the per-user state file.
inline constexpr char kUpdateAddressKey[] = "UpdateAddress";
inline constexpr char kReportAddressKey[] = "ReportAddress";
inline constexpr char kDownloadPageKey[] = "DownloadPage";
inline constexpr char kQueryParameterKey[] = "QueryParameter";
inline constexpr char kComputerIdKey[] = "ComputerId";
inline constexpr char kInstallationMarkerKey[] = "mrwn";

// The built-in values.
TUpdateSettings DefaultUpdateSettings();

// The per-user state file: the config folder + "/Marowen/7.0.conf"; empty when the config
// folder is unknown. UI thread.
QString UpdateStateFile();

// The settings in `stateFile`, defaults for what it lacks. Any thread.
TUpdateSettings ReadUpdateSettings(const QString& stateFile);

// This computer's identifier: random, made on first use and kept in `stateFile` (a fresh one
// each time when the file cannot be written). Never derived from the hardware. UI thread.
QString ComputerIdentifier(const QString& stateFile);
