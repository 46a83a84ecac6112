# Resources of the system services.

# The texts of the two boolean values.
# Item 1: false; item 2: true.
resource 'STR#' 9003 "Boolean texts"
    "False"
    "True"
end

# The file-type map: Mac file types with their alias codes and the
# extensions that stand for them on this system. A 16-bit count, then
# per type: type, alias code, extension (blanks for missing characters)
# and a flag word (its top bit is the row's flag).
resource 'FMAP' 128 "File types"
    word 8
    ostype 'TEXT'
    ostype 'TEXT'
    ostype 'TXT '
    word 0
    ostype 'PICT'
    ostype 'PICT'
    ostype 'PCT '
    word 0
    ostype 'JPEG'
    ostype 'JPEG'
    ostype 'JPG '
    word 0
    ostype 'GIFf'
    ostype 'GIFf'
    ostype 'GIF '
    word 0
    ostype 'PNGf'
    ostype 'PNGf'
    ostype 'PNG '
    word 0
    ostype 'TIFF'
    ostype 'TIFF'
    ostype 'TIF '
    word 0
    ostype 'BMPf'
    ostype 'BMPf'
    ostype 'BMP '
    word 0
    ostype 'PDF '
    ostype 'PDF '
    ostype 'PDF '
    word 0
end
