// What a run that continues from a restart file keeps of the output files that the run
// before it wrote: each file as it was when the restart file was written, cut back to the
// length recorded beside the restart file; the later records (of an interval the earlier run
// did not finish) are replaced by those the continued run writes.  A restart file without any
// lengths file beside it (written before they were kept) falls back on the times of the
// records: the records up to the restart time stay, each time read in the output unit of the
// time card it was written under; so does a file shorter than its recorded length (it lost
// storage since).  The files wholly given by the input (the meshes of the
// post-processing files, the mesh export, the chemistry echo files) are written anew, as in a
// fresh run, whatever the run before left of them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/channels.hpp"
#include "base/general_data.hpp"
#include "run/step_file.hpp"

namespace porvane::run {

// How the records of an output file carry the time at which they were written.
struct TimeStamps {
  enum class At {
    none,                   // no time: the whole file is kept
    first_word,             // every record that begins with a number: that number
    second_word,            // a record that begins with an integer: the word after it
    after_text,             // a record that holds `text`: the number after it
    before_three_integers,  // a record that ends with three integers: the number before them
  };
  At at = At::none;
  std::string_view text;     // after_text: the text; second_word: the first word of the
                             // record that opens the records of an output time
  int lead = 0;              // records before the opening one that belong to its output time
  int blanks_after = 0;      // lead > 0: the empty records after the opening one that belong to
                             // its output time (all of them when its output time has no row)
  bool seconds = false;      // the time in seconds, else in output units
  int width = 0, digits = 0; // the time written as Ew.d; 0: list-directed
  // first_word: the values that the first line of a record holds when its record may go on
  // over further lines, which hold no time (the history tables); 0: a record is one line.
  int first_line_values = 0;
};

// The carrying on and the time stamps of the output of an owner (the name under which the
// writer opens or claims its channel).
Carry carry_of(std::string_view owner);
TimeStamps time_stamps_of(std::string_view owner);

// A time card as the records written under it print their times: the time it covers
// (seconds, from its start to its end) and its output unit (`facttime`, seconds).
struct CardUnit {
  double start = 0.0, end = 0.0;
  double facttime = 1.0;
};

// The part of an output file to keep: its first `bytes`.  `placed` is false when the times of
// its records could not be placed among the time cards: the file is kept whole (but for a last
// record cut short).
struct KeptPart {
  std::uintmax_t bytes = 0;
  bool placed = true;
};

// The part of a file to keep: everything before the records of the first output time later
// than the restart time t (seconds), compared as the records print it.  The whole file when it
// has no later record.  The output times opened after the records that print t without any
// record of their own (the header alone of a block of the boundary flows, all 0) are later
// ones too.  A last record cut short goes, inside a line or at the end of one of the lines it
// goes on over, and so do the empty records of the `lead` of a later output time that the
// file ends in, whether its opening record was cut short or not written at all (the empty
// records that end the header before the first output time stay).  `cards`: the time cards
// from the first to the one that starts at t, as the run before wrote under them (a card
// without a time factor keeps the one before; the last in the unit of the restart file).  A
// record prints its time in the output unit of the card it was written under (the records at the
// end of a card under that card): with one unit for all the cards, in that one.  Otherwise the
// records, which follow one another in time, are placed card after card: a record goes with the
// card of the record before it while it lies in that card's time as printed in its unit (and is
// not earlier than that record), else with the first later card whose time holds it (the last
// card's time has no end: its records after t are the ones dropped).  A record that no card holds
// leaves the file unplaced, kept whole.  The file is read once, record by record; its length does
// not change what is kept in memory.
KeptPart kept_length(const std::string& path, const TimeStamps& stamps, double t,
                     const std::vector<CardUnit>& cards);

// The kept length of every output file of the run, at the restart time the run started from
// (rd.ts.time), where no recorded length applies, by the time cards up to that time (`cards`,
// as for kept_length).  A file whose records cannot be placed among the cards is kept whole,
// and a warning on standard error names it.
Channels::KeptLength carried_outputs(Channels& ch, const RunData& rd,
                                     std::vector<CardUnit> cards);

// Where a run starts: afresh, or from a restart file, with or without recorded lengths.
struct RunStart {
  bool restart = false;
  std::string save_file;     // the restart file
  std::string lengths_file;  // the lengths file written with it; empty: none beside it
  std::string chem_file;     // the chemistry restart file that the lengths file recorded, as
                             // found (checked); empty: none
  std::string step_file;     // the step file that the lengths file recorded, likewise
  // The output files shorter than their recorded length, each with what was found
  // ("kill_out.out: 87888 bytes recorded, the file holds 80000"): kept by their times (one
  // that is not there, "the file is not there", written anew).  The files written anew from
  // the input are not among them.
  std::vector<std::string> misfits;
};

// Before any file is opened: ends the run when the files beside the restart file are damaged
// or do not belong to it or to the output files (run::read_output_lengths), or when the
// problem has been run to its end (run::refuse_finished_restart), in this order; otherwise,
// for a run that continues from a restart file, carries on the output files of the run before
// it (Channels::carry_on), cut back to the lengths recorded with the restart file, or by
// their times when no lengths file is there (a warning on standard error says so, and names
// each file that lost storage since, kept by its times).
RunStart carry_on_outputs(Channels& ch);

// The record of the echo listing that says where a continued run starts (the step and time of
// the restart file it read, h) and how the files of the run before were kept; written once the
// restart files have been read.
void note_run_start(Channels& ch, const RunData& rd, const RunStart& start, const RestartHeader& h);

}  // namespace porvane::run
