/*
 * satqelmo: the library through which a point-of-sale program talks to a SAT
 * fiscal device.
 *
 * Every command export blocks for one exchange with the device and returns
 * the address of one static reply buffer holding the reply text, a
 * zero-terminated text of fields separated by '|'. The buffer stays valid
 * until the next command. On a failure the reply is
 * "<session>|9999|<message>" (3 fields) and CodigoErro tells the transport
 * code (SATQELMO_CODIGO_* below):
 *   0      the device answered (whatever it answered)
 *   1      the port cannot be opened; the device's accepted frame gave an
 *          empty reply text (a control frame, or a payload that starts with a
 *          zero byte); or the request was refused before anything was sent
 *          (too large for a frame, or no working memory)
 *   32768  no reply within the command's time limit; also a frame that
 *          declares no payload, a frame that never completes, a device that
 *          went away
 *   32769  the request could not be written whole: the write failed, or the
 *          device stopped taking bytes (none for 500 ms, or the request took
 *          longer than 1 ms per byte plus 500 ms; on Windows it goes in
 *          pieces of 1024 bytes, each within that rule). The rest is
 *          discarded, the port is closed and no reply is waited for.
 *
 * Time limits. Each command has its own, given beside it. The wait starts
 * when the request has been written and lasts the limit's whole seconds
 * (ConsultarSAT's 2000 ms are 2 s after the write, whatever moment of a
 * second the call starts at); it is measured on a monotonic clock, so setting
 * the computer's clock (by hand, or by time synchronisation) lengthens or
 * shortens no wait. The wait ends at the first empty read after the limit: a
 * device still sending keeps it going, up to twice the limit, but only while
 * a frame that would be accepted (below) may still complete. Before the
 * write, what the device sent earlier and has already arrived is taken and
 * discarded without waiting for more (for at most the limit, at least one
 * second, against a device that never stops): an exchange costs the device's
 * own time and one round. Should the port refuse that immediate read
 * (Windows: its time-outs cannot be set or restored), nothing is written, the
 * port is closed and the code is 1.
 *
 * Pairing. A reply is the reply of a request only when its first field, read
 * as a whole signed decimal of at most 11 characters that fits 32 bits, is
 * the request's session number (a departure from the original library, which
 * skips that field); how its bytes arrive never changes that.
 * So a reply that arrives after its command timed out, the answer to another
 * process's request, or one read under another name of the same device (a
 * udev link beside its tty) is never taken for another command's reply: it
 * is discarded (the log says "Reply of session <n> discarded: the request is
 * <m>", the trace "skip <- <n> (req <m>)"), the bytes behind it are kept, and
 * the wait goes on under the usual rule; past the first 8 discarded frames of
 * an exchange they are only counted, in the line of skipped bytes. Two
 * queries answer with a stored reply of an earlier session and accept more:
 * ConsultarNumeroSessao(.., n) also a reply of session n;
 * ConsultarUltimaSessaoFiscal also a reply whose second field is a sale or
 * cancellation code (06xxx, 07xxx), as follows. The library records the port
 * and the session of the last sale or cancellation this process wrote whole
 * (not one whose write failed or that was refused before it was sent). On
 * that port ConsultarUltimaSessaoFiscal takes at once a reply of its own
 * session or a stored one of that recorded session; a stored sale or
 * cancellation of any other session is held ("Reply of session <n> held" in
 * the log), and when the limit passes without one of those two, the last one
 * held is the answer: the device's last fiscal session is an older one when
 * that last write never reached it, and that answer costs the command's
 * whole limit. In a process that has written no sale or cancellation on that
 * port, the first stored sale or cancellation of any session is the answer;
 * so a host restarted after a sale timed out asks
 * ConsultarNumeroSessao(.., n) with the session n of the sale it kept on
 * disk. Neither query takes a sale in the compressed form the device first
 * sends it (never a stored reply). A reply whose first field is no such
 * number cannot be paired and is taken as it comes, as the device sent it.
 *
 * The reply is found anywhere in what arrived after the write, in time
 * linear in it: the tail of an earlier frame, noise, cut frames, any number
 * of partial headers and frames of other sessions in front of it are skipped
 * (the log gives the count). At the first byte after the write a control
 * frame (ending the command with code 1), a data frame whose checksum does
 * not match, and one that cannot be paired are taken as the original library
 * takes them, once their claimed length has arrived; so is a frame of the
 * request's own session there, even when a whole, matching one starts inside
 * it. Behind skipped bytes only a whole data frame that is paired and whose
 * checksum matches is. Only whole frames count. A frame is skipped whole only
 * when it is whole and its checksum matches; a cut frame, a failed checksum
 * or a header claiming more than arrives is skipped a byte at a time, so a
 * frame starting inside it is found. A frame whose length bytes read 0
 * (control or data), and one of an unknown control code, are noise wherever
 * they are: they never end the exchange (the original library ends one at
 * the first byte at once, as a time-out), and with nothing behind them the
 * exchange ends at the limit as a time-out. Each read asks for all that the
 * line holds, or what completes the nearest frame when that is more.
 *
 * A host that reuses a timed-out number may still receive that late reply
 * as its own. GeraNumeroSessao repeats its sequence in every process, so a
 * host that restarts draws the numbers of its previous run again: draw them
 * elsewhere (a counter kept on disk, say), or ask the recovery queries first.
 * After a sale (or a cancellation) timed out, the device may have authorised
 * it: its late authorisation is discarded and only logged. Recover before
 * sending the sale again: ConsultarUltimaSessaoFiscal returns the last sale or
 * cancellation the device stored, and ConsultarNumeroSessao(.., n) the stored
 * reply of session n; both return that sale's reply in its own layout,
 * whenever the late reply came, or if it never did.
 *
 * Loading. Once loaded the library stays in the process until it ends (on
 * Linux it is linked with -z nodelete; on Windows the DLL pins itself when
 * it is loaded), so that an unload while another thread is inside a command
 * cannot crash the host. A later load gets the same instance and its state.
 * An unload (dlclose, FreeLibrary) closes nothing: CloseSerial closes the
 * port, and so does the end of the process (a departure from the original
 * library, whose unload closed the port).
 *
 * Trace. Each exchange's trace lines ("req -> ", "ret <- ", a line of 79
 * '-', "CTS_ON", "DSR_ON", "skip <- ") go out one whole line per write, on
 * OutputDebugStringA on Windows and on standard error on Linux while
 * SATQELMO_TRACE is set (a closed standard error raises no SIGPIPE). A line
 * of more than 4096 bytes keeps its first bytes and ends in "...[cortado]"
 * and its line end, 4096 bytes in all.
 *
 * The diagnostic log is created readable and writable by its owner alone
 * (on Linux, mode 0600): it holds whole sales, the consumer's CPF among them.
 *
 * Threads. The library keeps one port, one reply buffer, one error record and
 * one decoded-document buffer for the whole process. Every export except
 * Base64ToAscii and ConfiguraTimeout holds one process-wide lock for its
 * whole call ("lock" below), so two threads never run exchanges on the wire
 * at once: a second caller waits for the first (CloseSerial waits for a
 * running command too). The reply buffer is still one for the process: a host
 * that calls from several threads holds its own lock over a command and its
 * reads of the reply, CodigoErro and Base64ToAscii. The port-map exports take
 * their own lock first, then this one, for their whole walk.
 *
 * A device that goes away (unplugged, powered off) ends the exchange at once
 * as a time-out (32768) and the port is closed; after a replug while the port
 * stayed open, the write that fails on the dead port is made once more on the
 * port reopened under the same name, so that the command succeeds.
 *
 * Port search. A command run while no port is named (AbreSerialSAT never
 * called) looks for the first SAT in the platform's device tree and names
 * its port; it writes "Port: <port>   Serial number: <serial>\n" on the
 * process's standard output, as the port map does for each SAT it probes. A
 * host that uses its standard output for its own data must expect these
 * lines. A failed write of them is ignored, and on Linux raises no SIGPIPE in
 * the host (a closed standard output does not end the process).
 *
 * Each reply has the field layout of its command, noted beside each export;
 * a failure has the three fields above. Code page: the library's own
 * messages are Latin-1; the device's texts reach the host as the device sent
 * them (satsim sends Latin-1, which Windows-1252 hosts read unchanged). A
 * Python ctypes host (restype c_void_p) reads a reply with
 *   ctypes.string_at(lib.ConsultarSAT(n)).decode("cp1252")
 *
 * Base64ToAscii holds the document decoded by the last sale, cancellation,
 * log extraction or last-fiscal-session query (each replaces or clears it);
 * the other commands leave it as it is.
 *
 * A port's path is the device directory, '/' and the port name on Linux
 * (up to PATH_MAX - 1 characters), "\\.\" and the name on Windows (up to 63);
 * a longer one is not opened (code 1) and the log says why.
 *
 * A null text argument is taken as an empty text.
 */
#ifndef SATQELMO_H
#define SATQELMO_H

/* The library's version. The build takes its version from these lines. */
#define SATQELMO_VERSAO_MAIOR 0
#define SATQELMO_VERSAO_MENOR 1
#define SATQELMO_VERSAO_REVISAO 0
#define SATQELMO_VERSAO "0.1.0"

#include <stdint.h>

/* Windows hosts call the callee-pops convention; elsewhere the C one. */
#if defined(_WIN32)
#define SATQELMO_API __stdcall
#else
#define SATQELMO_API
#endif

#if defined(SATQELMO_BUILD) && !defined(_WIN32)
#define SATQELMO_EXPORT __attribute__((visibility("default")))
#else
#define SATQELMO_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Size of the record that CodigoErro copies: a 32-bit code in the machine's
 * byte order, then an 800-byte zero-terminated message. */
#define SATQELMO_TAMANHO_STATUS 804

/* The codes of that record. */
#define SATQELMO_CODIGO_SUCESSO 0
#define SATQELMO_CODIGO_FALHA_PORTA 1
#define SATQELMO_CODIGO_TEMPO_ESGOTADO 32768
#define SATQELMO_CODIGO_FALHA_ESCRITA 32769

/* Names the port for the next open: "COM<porta>". Only the first argument is
 * used; always returns 0. Opens nothing. A port already open under another
 * name is closed, as CloseSerial does, so that the next command goes to the
 * device named (the original library kept using the open one); naming the
 * port that is open changes nothing, so a host may call it before every
 * command. A number whose name would not fit nine characters (below -99999
 * or above 999999) names no port (an open one is closed): the next command
 * fails with code 1 until a valid port is named. Lock. */
SATQELMO_EXPORT int32_t SATQELMO_API AbreSerialSAT(int32_t porta, int32_t a2,
                                                   int32_t a3, int32_t a4,
                                                   int32_t a5);

/* Closes the port, after a command running on another thread has ended.
 * Nonzero when a held port was closed. Lock. */
SATQELMO_EXPORT int32_t SATQELMO_API CloseSerial(void);

/* Copies the 804-byte error record of the last command into `destino` and
 * returns `destino`. A null destination is left alone and returned. Lock. */
SATQELMO_EXPORT char* SATQELMO_API CodigoErro(char* destino);

/* Names the diagnostic log file (at most 99 characters); an empty name hands
 * control back to "satqelmo.ini" in the current directory. A longer name is
 * refused and the log keeps its state. The log file and "satqelmo.ini" are
 * used only when they are regular files: a FIFO, a device or a directory of
 * that name is never opened, and nothing waits on it (a log so named writes
 * nothing). Lock. */
SATQELMO_EXPORT void SATQELMO_API ArquivoLog(const char* nome);

/* Asks whether the SAT is in operation. 5 fields:
 * session|EEEEE|mensagem|cod|mensagemSEFAZ (08000 "SAT em Opera\xe7\xe3o").
 * After a successful exchange CodigoErro's message is the whole reply when it
 * fits 799 characters. 2 seconds. Lock. */
SATQELMO_EXPORT char* SATQELMO_API ConsultarSAT(int32_t numeroSessao);

/* The SAT's state. 28 fields: the standard five, then NSERIE|TIPO_LAN|LAN_IP|
 * LAN_MAC|LAN_MASK|LAN_GW|LAN_DNS_1|LAN_DNS_2|STATUS_LAN|NIVEL_BATERIA|
 * MT_TOTAL|MT_USADA|DH_ATUAL|VER_SB|VER_LAYOUT|ULTIMO_CF_E_SAT|LISTA_INICIAL|
 * LISTA_FINAL|DH_CFE|DH_ULTIMA|CERT_EMISSAO|CERT_VENCIMENTO|ESTADO_OPERACAO;
 * a refusal (a wrong activation code, say) has the standard five. CodigoErro's
 * message stays empty after a successful exchange. 2 seconds. Lock. */
SATQELMO_EXPORT char* SATQELMO_API
ConsultarStatusOperacional(int32_t numeroSessao, const char* codigoAtivacao);

/* Submits a sale: the CF-e XML text is trimmed of its CFe start tag's
 * attributes, compressed and sent behind the activation code. The text goes
 * as bytes, whatever its encoding (the library converts nothing): send it in
 * the encoding its XML declaration names. 8 seconds. Lock. On success the
 * reply has the twelve fields
 *   numeroSessao|EEEEE|CCCC|mensagem|cod|mensagemSEFAZ|arquivoCFeSAT|
 *   timeStamp|chaveConsulta|valorTotalCFe|CPFCNPJValue|assinaturaQRCODE
 * (the device's six fields, then the text the device sent compressed, which
 * the library inflates); a refusal by the device has the first six fields.
 * Base64ToAscii then gives the authorised CF-e decoded from arquivoCFeSAT
 * alone: the library decodes the inflated text only up to its first '|', so
 * that no byte follows the document's root element. CodigoErro's message is
 * "Codigo: <EEEEE>.\n<mensagem>" (fourth field), also after a transport
 * failure, which leaves "Codigo: 9999.\n". After a time-out, see "Pairing"
 * above before sending the sale again.
 *
 * A sale that cannot be compressed, or whose request does not fit a frame
 * (about 1.5 MiB compressed), is not sent: the code is 1, the message is
 * "Erro ao compactar os dados da venda." or "Requisi\xe7\xe3o maior que o
 * tamanho m\xe1ximo de um quadro." (Latin-1), the reply is
 * "<session>|9999|<message>", and Base64ToAscii is empty. So is a sale for
 * which the library cannot allocate its working memory (code 1, "Mem\xf3ria
 * insuficiente para a comunica\xe7\xe3o."). */
SATQELMO_EXPORT char* SATQELMO_API EnviarDadosVenda(int32_t numeroSessao,
                                                    const char* codigoAtivacao,
                                                    const char* dadosVenda);

/* The administration and test commands. Each sends its arguments as given,
 * separated by '|' (texts unchanged, integers in decimal), waits at most its
 * time limit, and returns the device's reply in the layout noted beside it
 * (fields separated by '|'; EEEEE is the result code). After a successful
 * exchange CodigoErro's message is "Codigo: <EEEEE>.\n<third field>" unless
 * noted otherwise (a result code longer than 27 characters, or 279 where
 * noted, composes no message); after a transport failure it keeps the
 * transport's message. A command whose request would not fit a frame (its
 * arguments together about 1.5 MiB) is refused by its size before anything
 * is built or sent: code 1, "Requisi\xe7\xe3o maior que o tamanho m\xe1ximo de
 * um quadro.", reply "<session>|9999|<message>"; the port stays as it was.
 * None of them touches Base64ToAscii unless noted. Each
 * holds the lock. Activation codes, and the new code and its confirmation,
 * never reach the log or the trace: they show as "********". */

/* 6 fields: session|EEEEE|mensagem|cod|mensagemSEFAZ|CSR. Sends
 * "<tipo>|<codigo>|<cnpj>|<uf as two digits>"; 5 minutes. The type and the
 * state code may be any 32-bit integers: the parameter text always has room
 * for them. */
SATQELMO_EXPORT char* SATQELMO_API AtivarSAT(int32_t numeroSessao,
                                             int32_t subComando,
                                             const char* codigoAtivacao,
                                             const char* cnpj,
                                             int32_t codigoUF);

/* 6 fields: session|EEEEE|CCCC|mensagem|cod|mensagemSEFAZ (so the message
 * reads "Codigo: <EEEEE>.\n<CCCC>"); 15 minutes. */
SATQELMO_EXPORT char* SATQELMO_API
AssociarAssinatura(int32_t numeroSessao, const char* codigoAtivacao,
                   const char* cnpj, const char* assinatura);

/* 5 fields; 30 minutes. */
SATQELMO_EXPORT char* SATQELMO_API
AtualizarSoftwareSAT(int32_t numeroSessao, const char* codigoAtivacao);

/* 5 fields; 5 minutes. Result codes of up to 279 characters (a longer one
 * composes no message, as for every command). */
SATQELMO_EXPORT char* SATQELMO_API BloquearSAT(int32_t numeroSessao,
                                               const char* codigoAtivacao);

/* 5 fields; 20 seconds. Result codes of up to 279 characters. */
SATQELMO_EXPORT char* SATQELMO_API DesbloquearSAT(int32_t numeroSessao,
                                                  const char* codigoAtivacao);

/* Cancels the last sale, given its key ("CFe" and 44 digits) and the
 * cancellation document. 12 fields as for a sale, arquivoCFeSAT being the
 * Base64 CFeCanc document; a refusal has 6. The message is
 * "Codigo: <EEEEE>.\n<mensagem>" (fourth field) whatever the exchange gave.
 * When the reply holds "7000" anywhere, Base64ToAscii gives the decoded
 * seventh field alone; otherwise it is empty. 10 seconds. */
SATQELMO_EXPORT char* SATQELMO_API
CancelarUltimaVenda(int32_t numeroSessao, const char* codigoAtivacao,
                    const char* chave, const char* dadosCancelamento);

/* 5 fields; 5 minutes. Result codes of up to 279 characters. */
SATQELMO_EXPORT char* SATQELMO_API ComunicarCertificadoICPBRASIL(
    int32_t numeroSessao, const char* codigoAtivacao, const char* certificado);

/* 5 fields; 20 seconds. Result codes of up to 279 characters. */
SATQELMO_EXPORT char* SATQELMO_API
ConfigurarInterfaceDeRede(int32_t numeroSessao, const char* codigoAtivacao,
                          const char* dadosConfiguracao);

/* The stored reply of an earlier session, as that command returned it
 * (plain text), or 5 fields for an unknown session. Sends the queried number
 * as six digits. CodigoErro's message stays empty. 20 seconds. */
SATQELMO_EXPORT char* SATQELMO_API ConsultarNumeroSessao(
    int32_t numeroSessao, const char* codigoAtivacao, int32_t sessaoConsultada);

/* 6 fields: session|EEEEE|mensagem|cod|mensagemSEFAZ|arquivoLog. The message
 * is composed whatever the exchange gave (after a time-out it reads
 * "Codigo: 9999.\n<transport message>"). When the reply holds "15000"
 * anywhere, Base64ToAscii gives the decoded sixth field alone (the device's
 * log); otherwise it is empty. 20 seconds. */
SATQELMO_EXPORT char* SATQELMO_API ExtrairLogs(int32_t numeroSessao,
                                               const char* codigoAtivacao);

/* 9 fields: session|EEEEE|mensagem|cod|mensagemSEFAZ|arquivoCFeBase64|
 * timeStamp|numDocFiscal|chaveConsulta. 20 seconds. */
SATQELMO_EXPORT char* SATQELMO_API TesteFimAFim(int32_t numeroSessao,
                                                const char* codigoAtivacao,
                                                const char* dadosVenda);

/* Sends "TrocarCodigoDeAtivacaoSAT" with "<codigo>|<opcao>|<novo>|
 * <confirmacao>": option 1 with the activation code, 2 with the emergency
 * code. 5 fields; 2 minutes. */
SATQELMO_EXPORT char* SATQELMO_API TrocarCodigoDeAtivacao(
    int32_t numeroSessao, const char* codigoAtivacao, int32_t opcao,
    const char* novoCodigo, const char* confirmacaoNovoCodigo);

/* The stored reply of the last sale or cancellation, in its own layout
 * (plain text), or 5 fields when there is none. For a stored sale or
 * cancellation the message is "Codigo: <EEEEE>.\n<mensagem>" (fourth field);
 * for a successful one (06000, 07000) Base64ToAscii gives its decoded
 * document, otherwise it is empty. Result codes of up to 279 characters.
 * 20 seconds; an answer of an older session than the last sale or
 * cancellation written on the port comes only once they have passed (see
 * "Pairing" above). */
SATQELMO_EXPORT char* SATQELMO_API
ConsultarUltimaSessaoFiscal(int32_t numeroSessao, const char* codigoAtivacao);

/* The document decoded by the last sale, cancellation, log extraction or
 * last-fiscal-session query: a 2 MiB buffer, zero after the decoded bytes.
 * Takes no lock: call it under the host's own lock when commands run on
 * other threads. */
SATQELMO_EXPORT char* SATQELMO_API Base64ToAscii(void);

/* A fresh session number, 0 to 33767, different from the last 100 handed
 * out. The numbers come from the same sequence in every process: a host that
 * restarts gets the same numbers again (see "Pairing" above). Lock. */
SATQELMO_EXPORT int32_t SATQELMO_API GeraNumeroSessao(void);

/* Accepted and ignored: every command keeps its own time limit. Takes no
 * lock. */
SATQELMO_EXPORT void SATQELMO_API ConfiguraTimeout(int32_t valor);

/* --- Port mapping ----------------------------------------------------------
 *
 * Which port carries which attached SAT. Both calls walk the SATs of the
 * platform's device tree in its order and probe each: the port is opened,
 * asked ConsultarStatusOperacional with the activation code given (each
 * device checks it) and closed again, so a call costs one status query per
 * SAT (2 s for one that does not answer, up to 4 s for one that keeps
 * sending without completing its reply). A port that cannot be opened
 * (absent, or held by another program) is skipped. A SAT whose reply is an
 * error (a result code that is not a multiple of 1000, such as a wrong
 * activation code) or carries no serial number is neither matched nor
 * listed. When the device tree lists at least one SAT, a port left open by
 * earlier commands is closed before the first probe; on return no port is
 * open and the port named for the next commands is the one matched
 * (GetPortaSAT) or else the last one probed (even one that could not be
 * opened). When it lists none (or cannot be read), nothing is touched: a port
 * the host had open stays open, under the name it had.
 *
 * Each call holds the port map's lock, then the commands' lock, for its whole
 * walk: the two calls exclude each other, and a command on another thread
 * waits until the walk has ended.
 *
 * Each SAT found is also written to the process's standard output, one line
 * "Port: <port>   Serial number: <serial>\n" (the serial number as the
 * device tree knows it), as the automatic port search does.
 *
 * Order: on Windows, the order in which SetupDi lists the Ports class. On
 * Linux, the ttys of sysfs in the order of their names, numbers compared as
 * numbers (ttyACM2 before ttyACM10): the same on every call while the same
 * devices are attached. Port names there are names in the device directory,
 * such as ttyACM0.
 *
 * A result belongs to the host, which releases it with GlobalFree on Windows
 * (the block comes from GlobalAlloc, fixed memory) and with free() on Linux
 * (it comes from the C library's calloc). The library keeps no reference to
 * it. A null result allocates nothing; a block that cannot be allocated
 * gives null.
 */

/* The port name of the SAT whose serial number is exactly `numeroSerie`
 * (letter case and leading zeros count), in a new zero-filled block of the
 * name's length plus one; null when no SAT matches. An empty `numeroSerie`
 * matches the first SAT whose status reply carries an empty serial number.
 * The wanted serial number is copied at entry: it may point into the reply
 * buffer (a field cut out of an earlier reply), which the probes overwrite.
 * Every probe uses `numeroSessao`. The walk stops at the match. The reply
 * buffer afterwards holds the last probe's status reply. */
SATQELMO_EXPORT char* SATQELMO_API GetPortaSAT(const char* numeroSerie,
                                               int32_t numeroSessao,
                                               const char* codigoAtivacao);

/* Every SAT that gave a serial number, as "<serial>:<port>;" per SAT in
 * probing order, each entry closed by ';' and nothing else between them, in
 * a new zero-filled block of exactly 1024 bytes holding at most 1023
 * characters. An entry that would pass them is left out with every entry
 * after it: the list is never cut inside an entry. Null when the list is
 * empty: no SAT gave a serial number, or the first entry alone does not fit.
 * Each probe draws its own session number, as GeraNumeroSessao does. The reply
 * buffer afterwards holds the last probe's status reply (with a wrong
 * activation code, that SAT's refusal). */
SATQELMO_EXPORT char* SATQELMO_API GetMapaPortasSAT(const char* codigoAtivacao);
/* --- End of port mapping ------------------------------------------------- */

#ifdef __cplusplus
}
#endif

#endif
