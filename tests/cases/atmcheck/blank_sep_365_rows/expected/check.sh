# The checker writes no file: the work folder holds the case's inputs and the captured output.
want=$( (cd "$1" && find . -mindepth 1 ! -path './expected' ! -path './expected/*' ! -name README.md
         echo ./stdout.actual; echo ./stderr.actual) | sort)
have=$(find . -mindepth 1 | sort)
[ "$want" = "$have" ] && exit 0
echo "files in the work folder differ from the inputs:"
diff <(echo "$want") <(echo "$have")
exit 1
