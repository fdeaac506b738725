# The restart file is written at the end of the run.
[ -f run_save.dat ] || { echo "missing output file: run_save.dat"; exit 1; }
head -c 13 run_save.dat | cmp -s - <(printf ' **Time step#') || { echo "restart file header"; exit 1; }
