// Hands a file to the browser's downloads through a link clicked on the
// maker's behalf.

// How long the link's address stays usable after the click.
const DOWNLOAD_URL_LIFE_MS = 10_000;

export function download(blob, fileName) {
  const url = URL.createObjectURL(blob);
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), DOWNLOAD_URL_LIFE_MS);
}
