#!/usr/bin/env bash
# Runs the program under test ($PORVANE_PROGRAM) in the problem folder $1 of a case, as
# run_case.sh runs the case itself (standard output and error kept in the folder), for the
# check.sh of a case that holds further problems; says so when the run stops ($2 names the
# case).
#   run_problem.sh <folder> <case name>
cd "$1" && "$PORVANE_PROGRAM" </dev/null >stdout.actual 2>stderr.actual && exit 0
echo "$2: the run in $1 stopped"
exit 1
