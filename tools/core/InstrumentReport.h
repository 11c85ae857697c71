#pragma once

#include "instrument/NInstrumentReadListener.h"

#include <ostream>
#include <string>
#include <vector>

class NInstrument;

// Collects what the instrument file reader did with each zone block.
class ZoneReportCollector final : public NInstrumentReadListener
{
public:
    void zoneRead (const NZoneReadReport& report) override { reports.push_back (report); }

    std::vector<NZoneReadReport> reports;
};

// What nsp-tool info prints about an instrument that has been read: its texts and
// settings, every group with its settings and zones (the samples left out included), the
// list of samples that could not be found and, when there are any, of those found but
// unreadable, each with the reason.
void printInstrumentReport (std::ostream& out, const NInstrument& instrument, int32_t version, bool samplesEmbedded,
                            const std::vector<NZoneReadReport>& zones);
