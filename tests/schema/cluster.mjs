// A throw-away PostgreSQL cluster for the schema tests: Debian's binaries,
// run as the postgres user (initdb refuses root), in a temporary folder it
// owns, listening on 127.0.0.1 and a free port only.
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync, chmodSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import pg from 'pg';

const bin = '/usr/lib/postgresql/15/bin';
const asRoot = process.getuid?.() === 0;

function run(command, args) {
  const [file, argv] = asRoot ? ['runuser', ['-u', 'postgres', '--', command, ...args]] : [command, args];
  return execFileSync(file, argv, { stdio: ['ignore', 'pipe', 'pipe'] }).toString();
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitReady(port) {
  for (let i = 0; i < 100; i++) {
    try {
      run(`${bin}/pg_isready`, ['-h', '127.0.0.1', '-p', String(port), '-q']);
      return;
    } catch {
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  throw new Error('PostgreSQL did not become ready');
}

export async function startCluster() {
  const folder = mkdtempSync(join(tmpdir(), 'ovalune-pg-'));
  chmodSync(folder, 0o777);
  if (asRoot) execFileSync('chown', ['postgres:postgres', folder]);
  const data = join(folder, 'data');
  run(`${bin}/initdb`, ['-D', data, '-U', 'postgres', '--auth=trust', '-E', 'UTF8', '--locale=C.UTF-8', '-N']);
  const port = await freePort();
  const args = ['-D', data, '-p', String(port), '-k', folder, '-c', 'listen_addresses=127.0.0.1', '-c', 'fsync=off'];
  const server = asRoot
    ? spawn('runuser', ['-u', 'postgres', '--', `${bin}/postgres`, ...args], { stdio: 'ignore' })
    : spawn(`${bin}/postgres`, args, { stdio: 'ignore' });
  await waitReady(port);

  const connect = async (database = 'postgres') => {
    const client = new pg.Client({ host: '127.0.0.1', port, user: 'postgres', database });
    await client.connect();
    return client;
  };

  return {
    port,
    connect,
    async stop() {
      // runuser does not pass signals on, so ask the server itself to stop.
      const exited = new Promise((resolve) => (server.exitCode !== null ? resolve() : server.once('exit', resolve)));
      run(`${bin}/pg_ctl`, ['-D', data, 'stop', '-m', 'fast', '-w']);
      await exited;
      rmSync(folder, { recursive: true, force: true });
    },
  };
}
