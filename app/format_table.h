#pragma once
// Creates the process's format registry with its start-up registrations, and
// withdraws them at shutdown. Each runs once; a second call does nothing.
void InitializeFormatList();
void FinalizeFormatList();
