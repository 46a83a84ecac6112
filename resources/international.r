# International settings of the program; the same resources in the
# preferences file override them.

# The digit-zero character (48, "0") and the second value.
resource 'ZRNT' 1
    word 48
    word 0
end

# The date-conversion switch: 0 converts dates through the long date record.
resource 'SHDT' 1
    word 0
end
