# The keywords of the byte-order descriptions in ByteSwap.txt: item k + 1 is
# the keyword of element code k. Codes 0 (structure header), 9 (stored
# structure) and 10 (end of file) have no keyword.
resource 'STR#' 10132 "Byte-order keywords"
    ""
    "Bytes"
    "Words"
    "Longs"
    "PascalString"
    "Skip"
    "CountedArray"
    "FixedArray"
    "EndStructure"
    ""
    ""
    "Tens"
    "Switch"
    "Case"
    "EndSwitch"
    "EndCase"
    "AlignEven"
    "AlignFour"
end
