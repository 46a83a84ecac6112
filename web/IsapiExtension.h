/* The extension interface of the web server's gateway: a shared library
 * (".so", or ".dll" by its old name) in a "cgi-bin" folder of the web folder
 * runs inside the client for the URLs that name it. It exports
 * "GetExtensionVersion" and "HttpExtensionProc" (required) and
 * "TerminateExtension" (optional) with C linkage; the server hands it an
 * extension control block whose callbacks read the request and write the
 * reply, which goes to the browser as the extension wrote it (status line
 * and header included).
 *
 * The types and codes are those of the ISAPI extension interface, laid out
 * for this system: DWORD is 32 bits, pointers are native, a file handle
 * (HSE_TF_INFO's hFile) carries a file descriptor, and the last error the
 * callbacks set is errno (ERROR_* codes below), read right after the call.
 * The extension runs on the web process's own thread: it must not block,
 * and it answers HSE_STATUS_PENDING to work on with asynchronous orders.
 *
 * Plain C: an extension includes only this header. */
#ifndef KQ_WEB_ISAPI_EXTENSION_H
#define KQ_WEB_ISAPI_EXTENSION_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t DWORD;
typedef DWORD* LPDWORD;
typedef int BOOL;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef unsigned char* LPBYTE;
typedef void* LPVOID;
typedef void* PVOID;
typedef void* HANDLE;
typedef void* HCONN;

#define HSE_VERSION_MAJOR 6
#define HSE_VERSION_MINOR 0
#define HSE_VERSION ((DWORD)((HSE_VERSION_MAJOR << 16) | HSE_VERSION_MINOR))
#define HSE_MAX_EXT_DLL_NAME_LEN 256
#define HSE_LOG_BUFFER_LEN 80

/* What HttpExtensionProc answers. */
#define HSE_STATUS_SUCCESS 1
#define HSE_STATUS_SUCCESS_AND_KEEP_CONN 2
#define HSE_STATUS_PENDING 3
#define HSE_STATUS_ERROR 4

/* ServerSupportFunction's requests. */
#define HSE_REQ_SEND_URL_REDIRECT_RESP 1
#define HSE_REQ_SEND_URL 2
#define HSE_REQ_SEND_RESPONSE_HEADER 3
#define HSE_REQ_DONE_WITH_SESSION 4
#define HSE_REQ_MAP_URL_TO_PATH 1001
#define HSE_REQ_IO_COMPLETION 1005
#define HSE_REQ_TRANSMIT_FILE 1006
#define HSE_REQ_IS_KEEP_CONN 1008
#define HSE_REQ_ASYNC_READ_CLIENT 1010
#define HSE_REQ_SEND_RESPONSE_HEADER_EX 1016

/* WriteClient's and HSE_TF_INFO's flags. */
#define HSE_IO_SYNC 0x00000001
#define HSE_IO_ASYNC 0x00000002

/* TerminateExtension's argument. */
#define HSE_TERM_ADVISORY_UNLOAD 1
#define HSE_TERM_MUST_UNLOAD 2

/* The last errors the callbacks set. */
#define ERROR_SUCCESS 0
#define ERROR_WRITE_FAULT 29
#define ERROR_READ_FAULT 30
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INSUFFICIENT_BUFFER 122
#define ERROR_NO_DATA 232

typedef struct _HSE_VERSION_INFO {
    DWORD dwExtensionVersion;
    CHAR lpszExtensionDesc[HSE_MAX_EXT_DLL_NAME_LEN];
} HSE_VERSION_INFO;

typedef struct _EXTENSION_CONTROL_BLOCK {
    DWORD cbSize;              /* the size of this structure */
    DWORD dwVersion;           /* HSE_VERSION */
    HCONN ConnID;              /* the request's connection */
    DWORD dwHttpStatusCode;
    CHAR lpszLogData[HSE_LOG_BUFFER_LEN];
    LPSTR lpszMethod;          /* REQUEST_METHOD */
    LPSTR lpszQueryString;     /* QUERY_STRING */
    LPSTR lpszPathInfo;        /* PATH_INFO */
    LPSTR lpszPathTranslated;  /* PATH_TRANSLATED */
    DWORD cbTotalBytes;        /* CONTENT_LENGTH */
    DWORD cbAvailable;         /* always 0: the body is read with ReadClient */
    LPBYTE lpbData;
    LPSTR lpszContentType;     /* CONTENT_TYPE */
    BOOL (*GetServerVariable)(HCONN connection, LPSTR name, LPVOID buffer, LPDWORD size);
    BOOL (*WriteClient)(HCONN connection, LPVOID buffer, LPDWORD bytes, DWORD flags);
    BOOL (*ReadClient)(HCONN connection, LPVOID buffer, LPDWORD size);
    BOOL (*ServerSupportFunction)(HCONN connection, DWORD request, LPVOID buffer, LPDWORD size, LPDWORD dataType);
} EXTENSION_CONTROL_BLOCK, *LPEXTENSION_CONTROL_BLOCK;

/* Called when an asynchronous order is carried out. */
typedef void (*PFN_HSE_IO_COMPLETION)(EXTENSION_CONTROL_BLOCK* ecb, PVOID context, DWORD bytes, DWORD error);

typedef struct _HSE_TF_INFO {
    PFN_HSE_IO_COMPLETION pfnHseIO;
    PVOID pContext;
    HANDLE hFile;              /* (HANDLE)(intptr_t)fd */
    LPCSTR pszStatusCode;
    DWORD BytesToWrite;        /* 0: the whole file from the offset */
    DWORD Offset;
    PVOID pHead;
    DWORD HeadLength;
    PVOID pTail;
    DWORD TailLength;
    DWORD dwFlags;             /* HSE_IO_ASYNC required */
} HSE_TF_INFO, *LPHSE_TF_INFO;

typedef struct _HSE_SEND_HEADER_EX_INFO {
    LPCSTR pszStatus;
    LPCSTR pszHeader;
    DWORD cchStatus;
    DWORD cchHeader;
    BOOL fKeepConn;
} HSE_SEND_HEADER_EX_INFO, *LPHSE_SEND_HEADER_EX_INFO;

/* The entry points an extension exports. */
typedef BOOL (*PFN_GETEXTENSIONVERSION)(HSE_VERSION_INFO* version);
typedef DWORD (*PFN_HTTPEXTENSIONPROC)(EXTENSION_CONTROL_BLOCK* ecb);
typedef BOOL (*PFN_TERMINATEEXTENSION)(DWORD flags);

#ifdef __cplusplus
}
#endif

#endif
