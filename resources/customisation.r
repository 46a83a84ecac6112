# The customisation record: 46 16-bit words (92 bytes), all 0 by default.
# Word 0 shows the customisation, words 3 to 8 hold the key settings, word
# 35 turns the print progress off; the preferences and the structure fill
# them in at run time.
resource 'CUST' 0
    hex "0000000000000000000000000000000000000000000000000000000000000000"
    hex "0000000000000000000000000000000000000000000000000000000000000000"
    hex "00000000000000000000000000000000000000000000000000000000"
end
